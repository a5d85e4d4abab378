# Gaussian blurs: GaussianBlur32 (double kernel, truncating) and the library's blur32.
# ImageMagick runs -blur (its separable Gaussian: two one-dimensional passes); -gaussian-blur
# would apply the full two-dimensional kernel, a different cost for the same operation.
peer_row "gaussian blur, sigma 2" \
  --ours "driver_blur gauss32 2 {in} {out}" \
  --vips "gaussblur {in} {out} 2" \
  --magick "{in} -blur 0x2 {out}"
peer_row "gaussian blur, sigma 10" \
  --ours "driver_blur gauss32 10 {in} {out}" \
  --vips "gaussblur {in} {out} 10" \
  --magick "{in} -blur 0x10 {out}"
peer_row "blur32 (library), sigma 2" \
  --ours "driver_blur blur32 2 {in} {out}" \
  --vips "gaussblur {in} {out} 2" \
  --magick "{in} -blur 0x2 {out}"
peer_row "shadows/highlights (adjust_sh)" \
  --ours "driver_blur adjust_sh {in} {out}"
peer_row "shadows/highlights (whole call)" \
  --ours "driver_blur shadows {in} {out}"
