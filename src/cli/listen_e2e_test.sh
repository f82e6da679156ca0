#!/usr/bin/env bash
# End to end through the real sound path: vellicord-cli listen hears the
# default input of a private PulseAudio server (the monitor of its null
# sink) while vellicord-cli play keys a text into that sink; listen must
# print the text, and end on Ctrl+C with status 130. An input by a name no
# input has is refused with the names there are.
#
#   listen_e2e_test.sh CLI SOURCE_DIR
set -euo pipefail
cli="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
text="CQ CQ DE DL1ABC DL1ABC K"
printf '%s' "$text" > text.txt

cat > both.sh <<INNER
#!/usr/bin/env bash
set -u
"$cli" listen --table "$src/Vellicord.dat" --device nosuch > /dev/null 2> refused.txt
echo "\$?" > refused.status
"$cli" listen --table "$src/Vellicord.dat" > heard.txt 2> listen.err &
listen=\$!
sleep 1
"$cli" play --table "$src/Vellicord.dat" --wpm 25 --tone 700 text.txt
# The decoder decides a character some dots after it ends.
sleep 4
kill -INT \$listen
status=0
wait \$listen || status=\$?
echo "\$status" > listen.status
INNER
chmod +x both.sh

# As for play, the shared machine's sound server may drop out now and then:
# up to three takes, one that hears the text passes.
for take in 1 2 3; do
  echo "take $take"
  "$src/scripts/pulse-sandbox.sh" rec.wav -- ./both.sh
  echo "listen printed: $(cat heard.txt)"
  sed 's/^/listen: /' listen.err
  if [ "$(cat refused.status)" != 1 ] ||
     ! grep -q "^vellicord-cli: there is no sound input named 'nosuch'; the inputs are '" refused.txt; then
    echo "FAIL: --device nosuch was not refused as it should be: $(cat refused.txt)"
    exit 1
  fi
  if [ "$(cat listen.status)" != 130 ]; then
    echo "FAIL: listen ended with status $(cat listen.status), not 130"
    exit 1
  fi
  if grep -qF "$text" heard.txt; then
    echo "PASS: listen heard the text and ended on Ctrl+C"
    exit 0
  fi
done
echo "FAIL: no take heard '$text'"
exit 1
