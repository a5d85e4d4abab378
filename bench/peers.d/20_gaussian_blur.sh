# Gaussian blurs: GaussianBlur32 (double kernel, tails trimmed below 0.25/512, truncating)
# and the library's blur32. The peers' kernels reach exactly as far as ours: vips by
# --min-ampl, ImageMagick by its radius (-blur RxS, the separable Gaussian: two
# one-dimensional passes). Outputs differ by the peers' rounding and integer kernels:
# about one level on average.
peer_row "gaussian blur, sigma 2 (reach 6)" \
  --ours "driver_blur gauss32 2 {in} {out}" \
  --vips "gaussblur {in} {out} 2 --min-ampl 0.00493" \
  --magick "{in} -blur 6x2 {out}"
peer_row "gaussian blur, sigma 10 (reach 34)" \
  --ours "driver_blur gauss32 10 {in} {out}" \
  --vips "gaussblur {in} {out} 10 --min-ampl 0.0026" \
  --magick "{in} -blur 34x10 {out}"
peer_row "blur32 (library), sigma 2 (reach 6)" \
  --ours "driver_blur blur32 2 {in} {out}" \
  --vips "gaussblur {in} {out} 2 --min-ampl 0.00493" \
  --magick "{in} -blur 6x2 {out}"
# The image operations' blur (integer kernel, weights down to 1/65536): its reach is 9 at
# sigma 2 and 79 at sigma 20; vips takes no min-ampl below 0.001 (reach 7 and 74), so it
# does a little less work there; ImageMagick matches the reach.
peer_row "blur, sigma 2 (reach 9)" \
  --ours "driver_geometry blur 2 {in} {out}" \
  --vips "gaussblur {in} {out} 2 --min-ampl 0.001" \
  --magick "{in} -blur 9x2 {out}"
peer_row "blur, sigma 20 (reach 79)" \
  --ours "driver_geometry blur 20 {in} {out}" \
  --vips "gaussblur {in} {out} 20 --min-ampl 0.001" \
  --magick "{in} -blur 79x20 {out}"
# Shadows and highlights: the library's adjust_sh alone and the whole editor call (with its
# blurs); the peers have no such operation.
peer_row "shadows/highlights (adjust_sh)" \
  --ours "driver_blur adjust_sh {in} {out}"
peer_row "shadows/highlights (whole call)" \
  --ours "driver_blur shadows {in} {out}"
