# Reading the test picture and writing it back unchanged: what every whole-command time
# below spends on the file alone, for each tool. Matched: identical output files.
peer_row "read + write only (no operation)" \
  --ours "driver_blur copy {in} {out}" \
  --vips "copy {in} {out}" \
  --magick "{in} {out}"
