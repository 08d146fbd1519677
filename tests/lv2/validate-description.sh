#!/usr/bin/env bash
# Checks the built LV2 bundle's description against the installed LV2 schemas.
# The validator mishandles paths with spaces, so it reads a copy of the
# bundle's description files in a temporary folder.
#
#   validate-description.sh BUNDLE
# Exit 77 (skipped) where the validator is not installed.
set -euo pipefail

bundle="$1"

for tool in lv2_validate sord_validate; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

work="$(mktemp -d /tmp/rm4812-lv2-validate-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$bundle"/*.ttl "$work/"

# It reports each fault, then "Found N errors among ...".
output="$(cd "$work" && lv2_validate ./*.ttl 2>&1 || true)"
echo "$output"
echo "$output" | grep -q "^Found 0 errors" || { echo "FAIL: the description does not validate"; exit 1; }
