# The screen layer of the weather and fire effects (the picture screened over itself), the
# levels lookup table and the histogram count of the levels dialog. vips has no row for the
# table (maplut needs a table picture the rows cannot name) or the histogram (hist_find writes
# no PPM); the histogram row is ours alone.
peer_row "screen layer merge" \
  --ours "driver_textures screen {in} {out}" \
  --vips "composite2 {in} {in} {out} screen" \
  --magick "{in} {in} -compose screen -composite {out}"
peer_row "levels table, 10 % .. 90 %" \
  --ours "driver_textures levels {in} {out}" \
  --magick "{in} -level 10%,90% {out}"
peer_row "histogram count (written back unchanged)" \
  --ours "driver_textures histogram {in} {out}"
