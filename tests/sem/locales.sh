#!/usr/bin/env bash
# The R script means the same in every locale. In GBK, Big5 and Shift_JIS some characters end in
# the byte of a backslash, which would swallow the quote after it, so a data file named with one
# could run code when its R script is read there. ldsgen writes the name with escapes alone:
# under Rscript in each locale no name runs code and `data_file` holds the name's bytes.
# Usage: locales.sh LDSGEN WORK_FOLDER. Status 77 (skipped) without Rscript or localedef.
set -uo pipefail
ldsgen=$(realpath "$1")
work=$2
command -v Rscript >/dev/null && command -v localedef >/dev/null || {
  echo "skipped: needs Rscript and localedef (Debian: r-base-core locales)"
  exit 77
}
rm -rf "$work" && mkdir -p "$work/locales" && cd "$work" || exit 1
# The locales are made here, so that nothing is installed system-wide; localedef says Shift_JIS
# is not ASCII-compatible and exits 1, having written it.
for locale in zh_CN.GBK:zh_CN:GBK zh_TW.BIG5:zh_TW:BIG5 ja_JP.SJIS:ja_JP:SHIFT_JIS; do
  IFS=: read -r name source charmap <<<"$locale"
  localedef --no-warnings=ascii -i "$source" -f "$charmap" "locales/$name" 2>/dev/null
  [ -d "locales/$name" ] || { echo "localedef made no $name"; exit 1; }
done
export LOCPATH=$work/locales

failures=0 checks=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
hex() { od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

attack=$(printf 'A%.0s' $(seq 55))
payload=",system('touch PWNED'))#"
# locale, then the name's bytes: hostile names whose two-byte characters end in 0x5C, an
# ordinary Shift_JIS name (予測.dat), and a UTF-8 name read in a locale that is not UTF-8.
cases=(
  "zh_CN.GBK" "$attack"$'\x81\x5c'"$payload"
  "zh_TW.BIG5" "$attack"$'\xa4\x5c'"$payload"
  "ja_JP.SJIS" "$attack"$'\x81\x5c'"$payload"
  "ja_JP.SJIS" "$attack"$'\x83\x5c'"$payload"
  "ja_JP.SJIS" $'\x97\x5c\x91\xaa.dat'
  "zh_CN.GBK" "予測.dat"
)
for ((k = 0; k < ${#cases[@]}; k += 2)); do
  locale=${cases[k]} name=${cases[k + 1]}
  shown="$locale $(printf '%s' "$name" | hex | cut -c1-60)..."
  rm -f PWNED m.R s.inp
  checks=$((checks + 1))
  "$ldsgen" -m uni -d "$name" -n 3 -q --lavaan=m.R s.inp 2>/dev/null ||
    { fail "$shown: ldsgen refused the name"; continue; }
  LC_ALL=$locale Rscript m.R >/dev/null 2>&1
  [ -e PWNED ] && fail "$shown: the R script ran code from the data file's name"
  # The name's bytes as R holds them, read in the same locale.
  got=$(LC_ALL=$locale Rscript -e 'stopifnot(l10n_info()$MBCS, !l10n_info()$`UTF-8`)' \
    -e 'for (e in parse("m.R")) if (identical(e[[2]], quote(data_file))) eval(e)' \
    -e 'cat(as.character(charToRaw(data_file)))' 2>&1)
  want=$(printf '%s' "$name" | hex)
  [ "$got" = "$want" ] || fail "$shown: data_file is '$got', not '$want'"
done

# The test proves something only if the locale swallows the quote: a literal written byte for
# byte, whose backslash escapes its closing quote in UTF-8, is closed by that quote in GBK.
printf 'x <- "A\x81\\"\n' >raw.R
LC_ALL=zh_CN.GBK Rscript -e 'parse("raw.R")' >/dev/null 2>&1 ||
  fail "zh_CN.GBK did not join 0x81 0x5C into one character: the locale is not in force"

echo "$checks names read in their locales, $failures failures"
[ "$failures" = 0 ]
