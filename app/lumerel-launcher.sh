#!/bin/sh
# Starts Lumerel, installed as PREFIX/lib/lumerel/lumerel beside this launcher's PREFIX/bin.
# The program takes no arguments.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/lumerel/lumerel"
