# Automatic levels (each channel stretched, 0.5 % clipped at each end) and the unsharp mask
# (3 x 3 soft blur, amount 3, as the editor's sharpen command). vips scale stretches the
# whole picture between its extremes; its sharpen works on lightness with a Gaussian.
peer_row "auto levels" \
  --ours "driver_filters autolevels {in} {out}" \
  --vips "scale {in} {out}" \
  --magick "{in} -auto-level {out}"
peer_row "unsharp mask, 3x3, amount 3" \
  --ours "driver_filters unsharp 3 {in} {out}" \
  --vips "sharpen {in} {out} --sigma 0.85 --m2 3" \
  --magick "{in} -unsharp 0x0.85+3+0 {out}"
