#!/bin/sh
# Installs the Debian packages named on the command line that are missing.
# As root it runs apt-get; otherwise it prints the one line to run and fails.
missing=""
for pkg in "$@"; do
   if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $pkg"
   fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
   echo "Installing:$missing"
   export DEBIAN_FRONTEND=noninteractive
   apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing
else
   echo "Missing packages. Run:"
   echo "   sudo apt-get install -y$missing"
   exit 1
fi
