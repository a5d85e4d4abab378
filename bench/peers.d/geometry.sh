# Resampling (to 50 %), the 5 x 5 median and the Gaussian blur of the image operations.
peer_row "resize 50 %, lanczos3" \
  --ours "driver_geometry resize lanczos3 50 {in} {out}" \
  --vips "resize {in} {out} 0.5 --kernel lanczos3" \
  --magick "{in} -filter Lanczos -resize 50% {out}"
peer_row "resize 50 %, cubic" \
  --ours "driver_geometry resize bicubic 50 {in} {out}" \
  --vips "resize {in} {out} 0.5 --kernel cubic" \
  --magick "{in} -filter Catrom -resize 50% {out}"
peer_row "resize 50 %, Mitchell (filtered cubic)" \
  --ours "driver_geometry resize mitchell 50 {in} {out}" \
  --vips "resize {in} {out} 0.5 --kernel cubic" \
  --magick "{in} -filter Catrom -resize 50% {out}"
peer_row "median 5x5" \
  --ours "driver_geometry median {in} {out}" \
  --vips "rank {in} {out} 5 5 12" \
  --magick "{in} -statistic Median 5x5 {out}"
peer_row "blur, sigma 2" \
  --ours "driver_geometry blur 2 {in} {out}" \
  --vips "gaussblur {in} {out} 2" \
  --magick "{in} -blur 0x2 {out}"
peer_row "blur, sigma 20" \
  --ours "driver_geometry blur 20 {in} {out}" \
  --vips "gaussblur {in} {out} 20" \
  --magick "{in} -blur 0x20 {out}"
