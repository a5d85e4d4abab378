# The unsharp mask of the sharpen command (3 x 3 soft blur 1 2 1 / 2 4 2 / 1 2 1 over 16,
# amount 3) is one 3 x 3 convolution: 4 * centre - 3 * blur, i.e. the mask below over 16.
# The peers run that same mask (vips conv, ImageMagick -convolve, which divides by the sum,
# 16); outputs differ by rounding (ours rounds the amount's product, then adds): about
# 1.3 levels on average.
peer_file unsharp3.mat "3 3 16 0
-3 -6 -3
-6 52 -6
-3 -6 -3"
peer_row "unsharp mask 3x3, amount 3" \
  --ours "driver_filters unsharp 3 {in} {out}" \
  --vips "conv {in} {out} {work}/unsharp3.mat --precision integer" \
  --magick "{in} -convolve -3,-6,-3,-6,52,-6,-3,-6,-3 {out}"
# Automatic levels: each channel stretched between its 0.5 % and 99.5 % points, against
# ImageMagick's per-channel contrast stretch with the same clipping; vips has no
# per-channel percentile stretch. Outputs differ by the rounding of the stretch tables
# (well under a level on average).
peer_row "auto levels (0.5 % clipped per channel)" \
  --ours "driver_filters autolevels {in} {out}" \
  --magick "{in} -channel RGB -contrast-stretch 0.5%x0.5% {out}"
# Histogram equalisation: ours takes grey-histogram level bounds and a 3 x 3 neighbourhood
# choice per pixel; the peers equalise the plain histogram. Different algorithms.
peer_row "histogram equalisation" --kind indicative \
  --ours "driver_proc equalize {in} {out}" \
  --vips "hist_equal {in} {out}" \
  --magick "{in} -equalize {out}"
