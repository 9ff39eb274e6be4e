#!/bin/sh
# Stands in for the web browser in tests: writes down what it was asked to open.
printf '%s\n' "$*" >> "${BRINLO_URL_LOG:?}"
