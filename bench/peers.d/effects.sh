# The twirl of the effects catalogue (preset 8: the turn changes by one radian every
# 8 * round(W / 20) pixels from the centre) beside ImageMagick's swirl of 180 degrees; the
# two bend alike but not identically, so the row compares the cost of a per-pixel
# polar resampling.
peer_row "twirl, preset 8 (swirl 180)" \
  --ours "driver_effects twirl 8 {in} {out}" \
  --magick "{in} -swirl 180 {out}"
