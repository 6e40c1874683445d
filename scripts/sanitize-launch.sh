#!/usr/bin/env bash
# Starts one sanitized test program (see sanitize.sh). JUCE opens the X11 libraries with dlopen and
# closes them at exit, so allocations Xlib keeps in its own caches are reported from an unknown
# module. Loading them for the whole run, after the sanitizer runtime (which must come first),
# keeps their names, so sanitize.sh can suppress leaks inside those libraries only.
preload="$(g++ -print-file-name=libasan.so)"
for lib in libX11.so.6 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXrender.so.1 \
           libxcb.so.1 libfontconfig.so.1 libfreetype.so.6; do
    path="$(/sbin/ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')"
    [ -n "$path" ] && preload="$preload:$path"
done
LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" exec "$@"
