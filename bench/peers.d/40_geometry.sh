# Resampling to 50 %. Lanczos3 and Mitchell: the same filters on every side, two separable
# passes with the kernel widened by the reduction; ours uses 8-bit fixed-point weights,
# vips 12-bit, ImageMagick floating point: outputs differ by about 1.2 levels on average.
peer_row "resize 50 %, Lanczos3" \
  --ours "driver_geometry resize lanczos3 50 {in} {out}" \
  --vips "resize {in} {out} 0.5 --kernel lanczos3" \
  --magick "{in} -filter Lanczos -resize 50% {out}"
peer_row "resize 50 %, Mitchell" \
  --ours "driver_geometry resize mitchell 50 {in} {out}" \
  --vips "resize {in} {out} 0.5 --kernel mitchell" \
  --magick "{in} -filter Mitchell -resize 50% {out}"
# Our "bicubic" reduction averages the area each output pixel covers (a box of 2 x 2 at
# 50 %): the same work as vips shrink and ImageMagick -scale; outputs differ by rounding
# (under a level on average).
peer_row "reduce 50 %, area average (bicubic)" \
  --ours "driver_geometry resize bicubic 50 {in} {out}" \
  --vips "shrink {in} {out} 2 2" \
  --magick "{in} -scale 50% {out}"
# The 5 x 5 median filter: ours keeps the pixel or takes the window colour nearest to the
# window's mean, chosen by a grey-level rank test; the peers take the per-channel rank.
# Different algorithms.
peer_row "median 5x5" --kind indicative \
  --ours "driver_geometry median {in} {out}" \
  --vips "rank {in} {out} 5 5 12" \
  --magick "{in} -statistic Median 5x5 {out}"
