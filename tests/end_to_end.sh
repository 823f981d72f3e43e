#!/usr/bin/env bash
# Runs the built program as a user would: answers piped in, in a fresh temporary folder.
# Usage: end_to_end.sh GOLDEN_DIR lf|crlf COMMAND...   (COMMAND may be "wine ldsgen.exe")
set -u
golden=$(cd "$1" && pwd) eol=$2
shift 2
program=("$@")
# The runs happen in another folder, so paths given relative to this one are made absolute.
for i in "${!program[@]}"; do
  [ -e "${program[$i]}" ] && program[$i]=$(realpath "${program[$i]}")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

# Expected text in the platform's line ends: a text-mode file on Windows ends lines with CR LF.
native() { if [ "$eol" = crlf ]; then sed 's/$/\r/'; else cat; fi; }
fail() { echo "FAIL: $case_name: $*"; failed=$((failed + 1)); }
pass() { echo "ok: $case_name"; passed=$((passed + 1)); }

# run NAME INPUT: runs the program in a clean folder; sets status, out, err.
run() {
  case_name=$1
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run" || exit 1
  printf '%b' "$2" | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
}
# expect STATUS ERROR_PATTERN [SCRIPT GOLDEN]
expect() {
  local why=""
  # A wrong status says what the program said, so that a failure seen once can be read.
  [ "$status" = "$1" ] || why+=" status $status, not $1 (stderr '$(head -c 300 stderr)');"
  if [ -n "$2" ]; then
    grep -q -- "$2" stderr || why+=" stderr '$(head -c 200 stderr)' lacks '$2';"
  elif grep -q -v '^ldsgen: wrote ' stderr; then
    why+=" unexpected stderr '$(head -c 200 stderr)';"
  fi
  if [ $# -ge 4 ] && ! cmp -s "$3" <(native <"$golden/$4"); then why+=" $3 differs from $4;"; fi
  if [ -n "$why" ]; then fail "$why"; else pass; fi
}

ask_script='Please input the Mplus script file name: '
ask_model='Univariate model (0) or bivariate model (1)? Type 0 or 1'
reject='Wrong code for model, only 0 (univariate) and 1 (bivaraite) can be accepted!
Input model code again...'
ask_data='Please input the name of the data file: '
ask_occasions='How many occasions do you have in your data?'

run "univariate example, one wrong code" 'out.inp\n5\n0\nd.dat\n3\n'
expect 0 "" out.inp univariate_3.inp
printf '%s\n' "$ask_script" "$ask_model" "$reject" "$ask_data" "$ask_occasions" | native >console
cmp -s stdout console || fail "console differs: $(od -c stdout | head -5)"

run "bivariate example, answers on one line" 'out.inp 1 d.dat 2'
expect 0 "warning: the model is not identified with 2 occasions" out.inp bivariate_2.inp

run "wrapped variable lists" 'wide.inp 1 d.dat 30'
expect 0 ""
head -n 22 wide.inp | cmp -s - <(native <"$golden/bivariate_30_head.inp") || fail "wide.inp differs"

# The folder holds exactly these files (sorted), and nothing else: no temporary file is left.
only_files() {
  local have
  have=$(ls -A | grep -v -x -e stdout -e stderr | sort | paste -sd ' ')
  want=$([ $# -gt 0 ] && printf '%s\n' "$@" | sort | paste -sd ' ')
  [ "$have" = "$want" ] || fail "folder holds '$have', not '$want'"
}
old_script() { printf '!*********************************************!\nTITLE: my own title\n'; }
# left_as_it_was yes|no: the earlier script s.inp is byte for byte as it was (or still missing),
# and nothing else is in the folder.
left_as_it_was() {
  if [ "$1" = yes ]; then
    cmp -s s.inp <(old_script) || fail "s.inp changed"
    only_files s.inp
  else
    only_files
  fi
}

# End of input at each question: stop with the missing answer named, and leave an earlier script
# as it was, a missing one missing, and nothing else.
while IFS='|' read -r input answer; do
  for existing in yes no; do
    run "end of input before the $answer, script existing: $existing" ''
    [ $existing = yes ] && old_script >s.inp
    printf '%b' "$input" | timeout 60 "${program[@]}" >stdout 2>stderr
    status=$?
    expect 1 "ldsgen: input ended before the $answer was given"
    left_as_it_was $existing
  done
done <<'CASES'
|script file name
s.inp|model code
s.inp 3 x|model code
s.inp 1|data file name
s.inp 0 d.dat|number of occasions
s.inp 1 d.dat\nlots - + 1|number of occasions
CASES

run "a data file named as the script is left, and the name asked again" ''
printf '1 2 3\n4 5 6\n' >d.dat
printf 'd.dat\n' | timeout 60 "${program[@]}" >stdout 2>stderr
status=$?
expect 1 "'d.dat' is not an ldsgen script and is left as it is"
[ "$(cat d.dat)" = "$(printf '1 2 3\n4 5 6')" ] || fail "d.dat changed"
[ "$(grep -c 'script file name' stdout)" = 2 ] || fail "the script name was not asked again"
only_files d.dat

run "an earlier script with an edited title is replaced" ''
old_script | native >out.inp
printf 'out.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
status=$?
expect 0 "" out.inp univariate_3.inp
only_files out.inp

run "quoted names with blanks" '"my script.inp" 1 "C:\\My Data\\wave.dat" 4'
expect 0 ""
grep -q '^DATA: FILE IS "C:\\My Data\\wave.dat";' "my script.inp" || fail "wrong DATA line"
only_files 'my script.inp'

# A script file that cannot be created is refused, and the name asked again.
while IFS='|' read -r target why; do
  run "script file '$target' cannot be created" "$target\ns.inp 0 d.dat 3"
  expect 0 "$why" s.inp univariate_3.inp
  [ "$(grep -c 'script file name' stdout)" = 2 ] || fail "the script name was not asked again"
done <<'CASES'
missing/out.inp|cannot create script file 'missing/out.inp': No such file or directory; give another name
.|the script file name '.' names a folder, not a file
sub/|the script file name 'sub/' names a folder, not a file
CASES

if [ "$(id -u)" = 0 ]; then
  echo "skip: read-only script file (root may write any file)"
else
  run "read-only script file" ''
  touch ro.inp && chmod a-w ro.inp
  printf 'ro.inp\n' | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  expect 1 "cannot create script file 'ro.inp': "
fi

# Unreadable numbers: a wrong code, or the occasions asked again.
run "unreadable model codes" 's.inp\nabc - 99999999999 1. 1 d.dat 4'
expect 0 ""
[ "$(grep -c 'Wrong code' stdout)" = 4 ] || fail "expected four rejections"
run "unreadable or too few occasions" 's.inp 0 d.dat\nx -- 2147483648 -5 0 1 4,5 3'
expect 0 "the number of occasions must be a whole number from 2 to 2147483647"
[ "$(grep -c 'How many occasions' stdout)" = 8 ] || fail "expected the question eight times"
grep -q 'ldsgen: "4,5" is not a whole number of occasions' stderr || fail "4,5 taken"
cmp -s s.inp <(native <"$golden/univariate_3.inp") || fail "wrong script"

# A name typed with a blank is refused with the line as typed, and asked again; a number is a
# whole word, so "1." is a wrong code and leaves nothing to become the data file's name.
run "a data name with a blank is refused" 's.inp 0 /home/ana/study 2/wave data.dat\nd.dat 3'
expect 0 "the data file name '/home/ana/study 2/wave data.dat' holds a blank: put a name" \
  s.inp univariate_3.inp
[ "$(grep -c 'name of the data file' stdout)" = 2 ] || fail "the data name was not asked again"
run "1. is a wrong model code" 's.inp\n1.\n0 d.dat 3'
expect 0 "" s.inp univariate_3.inp
[ "$(grep -c 'Wrong code' stdout)" = 1 ] || fail "1. was taken as a code"

run "a script saved with a byte order mark is replaced" ''
{ printf '\xEF\xBB\xBF'; old_script; } | native >out.inp
printf 'out.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
status=$?
expect 0 "" out.inp univariate_3.inp

# The command line: answers as options are not asked, and give the dialogue's script.
# with NAME INPUT ARGS...: runs the program with these arguments; sets status, out, err.
# fresh NAME: a clean folder for a case whose runs the case makes itself.
fresh() {
  case_name=$1
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run" || exit 1
}
with() {
  case_name=$1
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run" || exit 1
  local input=$2
  shift 2
  printf '%b' "$input" | timeout 60 "${program[@]}" "$@" >stdout 2>stderr
  status=$?
}
with "all answers as options, bivariate" '' -m bi -d d.dat -n 2 s.inp
expect 0 "ldsgen: wrote s.inp: bivariate model, 2 occasions, 68 lines" s.inp bivariate_2.inp
[ -s stdout ] && fail "asked: $(cat stdout)"
with "all answers as long options, univariate" '' --model=univariate --data d.dat --occ=3 -q s.inp
expect 0 "" s.inp univariate_3.inp
[ -s stderr ] && fail "not quiet: $(cat stderr)"
with "some answers as options, the others asked" 's.inp\n3\n' --model 0 --data=d.dat
expect 0 "" s.inp univariate_3.inp
printf '%s\n' "$ask_script" "$ask_occasions" | native | cmp -s - stdout || fail "asked: $(cat stdout)"
with "a data path with blanks as an option is quoted" '' -m0 -d 'C:\My Data\w.dat' -n4 s.inp
expect 0 ""
grep -q '^DATA: FILE IS "C:\\My Data\\w.dat";' s.inp || fail "wrong DATA line"
# The model's options: a chosen name too long for a typed count asks again, for a given one
# refuses the command line; a starting value for a label the answered model lacks is refused.
with "a chosen name too long for the count is asked again" 's.inp 1 d.dat 100\n99\n' \
  --y-name=anx --x-name=dep_a
expect 0 "with 100 occasions the name 'dep_a' makes ldep_a100, longer than the 8 characters"
grep -q '^ldep_a99 by dep_a99 @1;' s.inp || fail "s.inp lacks the renamed levels"
with "a chosen name too long for a given count" '' -m bi -d d.dat -n 100 --x-name=dep_a s.inp
expect 2 "ldep_a100, longer than the 8 characters"
only_files
with "a starting value for a label the model lacks" 's.inp 0 d.dat 3' --start=5=1
expect 2 "the model has no label 5: its labels are 1 and 2"
with "a coupling that is never identified" '' -m bi -d d.dat -n 5 --x-change=none \
  --coupling=x-to-y s.inp
expect 0 "warning: the model is not identified with any number of occasions"

# The data file, where it is, is checked: each file draws exactly these warnings, the script is
# written all the same and the status is 0.
data_case() {  # NAME CONTENT EXPECTED-WARNINGS [ARGS...]
  local name=$1 content=$2 expected=$3
  shift 3
  with "data file: $name" '' -m uni -d d.dat -n 3 -q "$@" s.inp
  printf '%b' "$content" >d.dat
  printf '' | timeout 60 "${program[@]}" -m uni -d d.dat -n 3 -q "$@" s.inp >stdout 2>stderr
  status=$?
  local got
  got=$(tr -d '\r' <stderr)
  if [ "$status" != 0 ] || [ "$got" != "$expected" ] || [ ! -s s.inp ]; then
    fail "status $status, stderr '$got', not '$expected'"
  else
    pass
  fi
}
w='ldsgen: warning: d.dat: '
shift3=': Mplus reads 3 values a case, so the cases shift and the results are wrong; name every column of the file, the model'"'"'s among them'
data_case "exactly right" '1 2 3\n4 5 6\n' ''
data_case "an ID column" '1 1 2 3\n2 4 5 6\n' "${w}every line of data read (2 lines) has 4 values, but the script names 3$shift3"
data_case "a header" 'y1,y2,y3\n1,2,3\n' "${w}line 1 holds names, not numbers (y1 y2 y3): a header line, which Mplus would read as data; remove it
ldsgen: d.dat: to read its columns as its header names them, give --columns=\"y1 y2 y3\" and remove the header line"
data_case "one column short" '1 2\n3 4\n' "${w}every line of data read (2 lines) has 2 values, but the script names 3$shift3"
data_case "ragged lines" '1 2 3\n4 5\n' "${w}line 2 has 2 values where line 1 has 3 (1 line differs): Mplus reads values, not lines, so every case after it is shifted"
data_case "NA and empty fields" '1,NA,3\n4,,6\n' "${w}line 2, value 2 is empty (nothing between two commas): Mplus reads no value there, so every value after it moves one column left (1 such value)
${w}line 2 has 2 values where line 1 has 3 (1 line differs): Mplus reads values, not lines, so every case after it is shifted
${w}line 1, value 2 is 'NA': neither a number nor the missing mark '.' (1 such value); Mplus can't read it"
data_case "-999 codes" '1 2 3\n-999 5 6\n-999 8 9\n' "${w}-999 appears 2 times in column 1, far from the other values: a missing-value code? Mplus takes it as a value unless the script names it as the code
ldsgen: d.dat: to read -999 as missing, give --missing=-999"
data_case "commas, tabs, CR LF" '1,2,3\r\n4\t5\t6\r\n' ''
data_case "mapped with --columns" '7 1 2 3 40\n8 -999 5 6 41\n9 -999 8 9 42\n' '' \
  --columns="id y1 y2 y3 age" --id=id --missing=-999
grep -q '^ IDVARIABLE=id;' s.inp && grep -q '^ MISSING=ALL (-999);' s.inp || fail "s.inp lacks the mapping"
with "--columns at the largest count" '' -m uni -d d.dat -n 2147483647 --columns="id y1" s.inp
expect 2 "the data file's columns lack y2, one of the model's 2147483647 occasions"
with "data file: a folder can't be read" '' -m uni -d d.dat -n 3 -q s.inp
mkdir d.dat
printf '' | timeout 60 "${program[@]}" -m uni -d d.dat -n 3 -q s.inp >stdout 2>stderr
status=$?
expect 0 "warning: d.dat: the data file can't be read, so it was not checked"
with "data file: beside the script, where Mplus looks" '' -m uni -d d.dat -n 3 -q out/s.inp
mkdir out && printf '1 2\n' >out/d.dat
printf '' | timeout 60 "${program[@]}" -m uni -d d.dat -n 3 -q out/s.inp >stdout 2>stderr
status=$?
expect 0 "warning: out/d.dat: the line of data has 2 values"
if [ "$eol" = lf ]; then
  # A device is Mplus's to read: the check leaves it alone.
  with "data file: a device is not read" '' -m uni -d /dev/null -n 3 -q s.inp
  expect 0 ""
  long=$(printf 'a%.0s' $(seq 300))
  with "data file: a name the system refuses" '' -m uni -d "$long/d.dat" -n 3 -q s.inp
  expect 0 "the data file can't be read, so it was not checked: File name too long"
fi
if [ "$eol" = lf ]; then
  # A file of a gigabyte: only its beginning is read (its memory is measured in bench/run.sh,
  # as sanitizers and build types change it).
  with "data file: a gigabyte, only its beginning read" '' -m uni -d d.dat -n 3 -q s.inp
  yes '1 2 3 4' | head -c 2M >d.dat
  truncate -s 1G d.dat
  "${program[@]}" -m uni -d d.dat -n 3 -q s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 0 "every line of data read (1000 lines) has 4 values"
fi

# The dynamics of a fitted model, from Mplus's output: the trajectory table on standard output,
# the figure with --svg, both as the goldens; a cut output is refused.
for model in univariate bivariate; do
  with "--dynamics of the $model output" '' --dynamics="$golden/${model}_5.out" --svg=d.svg -q
  expect 0 ""
  cmp -s stdout "$golden/${model}_5.csv" || fail "the table differs: $(head -c 300 stdout)"
  cmp -s d.svg "$golden/${model}_5_dynamics.svg" || fail "d.svg differs"
  # A figure ldsgen drew is drawn over the next time.
  "${program[@]}" --dynamics="$golden/${model}_5.out" --svg=d.svg -q >stdout 2>stderr ||
    fail "not drawn again: $(cat stderr)"
done
with "--dynamics says what it read" '' --dynamics="$golden/univariate_5.out"
expect 0 "read from '.*univariate_5.out': the mean of the initial level of y, the mean of the slope of y"
with "--dynamics draws more occasions with -n" '' --dynamics="$golden/univariate_5.out" -n 12 -q
expect 0 ""
[ "$(wc -l <stdout)" = 13 ] && grep -q '^12,' stdout || fail "not 12 occasions: $(tail -1 stdout)"
# The fit: the report on standard output; refusals and files that can't be read said.
with "--fit of a data file" '' --fit -m uni -d fit.dat -n 5
# Levels from 10 give or take 2, slopes 2 give or take a half, proportional change -0.2.
awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
BEGIN { s = 7; for (i = 1; i <= 300; i++) { l = 10 + 4 * r(); g = 2 + r(); line = ""
  for (j = 1; j <= 5; j++) { line = line " " sprintf("%.4f", l + r()); l = l + g - 0.2 * l }
  print line } }' >fit.dat
"${program[@]}" --fit -m uni -d fit.dat -n 5 >stdout 2>stderr
status=$?
expect 0 ""
# (Windows ends its lines with CR LF.)
tr -d '\r' <stdout >report
# The report names the model and the data, the measures in words, a row a parameter.
head -4 report | tr '\n' ' ' |
  grep -q '^The univariate model of y at 5 occasions .* Data: fit.dat, 300 cases in 1 missing-data pattern $' ||
  fail "not the report: $(head -4 report)"
grep -q '^  Free parameters  *7$' report || fail "not the measures: $(cat report)"
grep -A1 '^  beta_y  *-0\.[0-9]\{3\}  *0\.[0-9]\{3\} ' report | grep -q '^    the proportional change of y$' ||
  fail "no beta_y: $(cat report)"
awk 'length($0) > 99 { exit 1 }' report || fail "a line of the report is over 99 columns"
# The tables: written, over a table of theirs but not over another file.
with "--fit writes its tables" '' --fit -m uni -d fit.dat -n 5
awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
BEGIN { s = 7; for (i = 1; i <= 300; i++) { l = 10 + 4 * r(); g = 2 + r(); line = ""
  for (j = 1; j <= 5; j++) { line = line " " sprintf("%.4f", l + r()); l = l + g - 0.2 * l }
  print line } }' >fit.dat
echo 'my notes' >notes.csv
for round in 1 2; do
  "${program[@]}" --fit -m uni -d fit.dat -n 5 --estimates=e.csv --measures=m.csv \
    --parameters=p.csv --standardized >stdout 2>stderr
  status=$?
  expect 0 ""
done
head -2 e.csv | tr '\n' ' ' |
  grep -q '^lhs,op,rhs,group,label,estimate,se,z,p,ci.lower,ci.upper,std.lv,std.all,se.std y0,~1,,,mean_y0,' ||
  fail "not the table of estimates: $(head -2 e.csv)"
# A row a parameter: resvar_y once, however many statements carry it.
head -1 p.csv | grep -q '^parameter,group,estimate,se,z,p,ci.lower,ci.upper,std.lv,std.all,se.std,meaning$' &&
  [ "$(grep -c '^resvar_y,' p.csv)" = 1 ] && [ "$(grep -c ',resvar_y,' e.csv)" = 5 ] ||
  fail "not the table of parameters: $(cat p.csv)"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --parameters=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write table of parameters 'notes.csv': it is not a table of parameters ldsgen wrote"
[ "$(cut -d, -f1 m.csv | tr '\n' ' ')" = "measure logl npar aic bic bic2 chisq df pvalue rmsea \
rmsea.ci.lower rmsea.ci.upper cfi tli srmr " ] || fail "not the measures: $(cat m.csv)"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --estimates=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write table of estimates 'notes.csv': it is not a table of estimates ldsgen wrote"
[ "$(cat notes.csv)" = "my notes" ] || fail "notes.csv was replaced"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --svg=fit.svg >stdout 2>stderr
status=$?
expect 0 ""
grep -q '<title>Expected change of y over 5 occasions' fit.svg &&
  grep -q 'has its equilibrium at ' fit.svg || fail "fit.svg is not the fit's dynamics"

# Planning the next study from this one: the population from the fit's table of parameters,
# --set over it; the table of power written, over a table of its own but not another file.
"${program[@]}" --power -m uni -n 5 --population=p.csv --set=beta_y=-0.1 --test=beta_y \
  --cases=50:150:50 --dropout=0.1 --power-table=power.csv >stdout 2>stderr
status=$?
expect 0 ""
grep -q '^  wald:beta_y: the Wald test of beta_y (df 1, noncentrality' stdout &&
  grep -q 'cases the Wald test of beta_y reaches power 0.8.' stdout &&
  ! grep -q 'At their defaults' stdout || fail "not the plan from the fit: $(cat stdout)"
[ "$(cut -d, -f1-3 power.csv | tr '\n' ' ')" = "cases,method,test 50,analytic,lrt \
50,analytic,wald:beta_y 100,analytic,lrt 100,analytic,wald:beta_y 150,analytic,lrt \
150,analytic,wald:beta_y " ] || fail "not the table of power: $(cat power.csv)"
"${program[@]}" --power -m uni -n 5 --test=beta_y --cases=50 --power-table=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write table of power 'notes.csv': it is not a table of power ldsgen wrote"
head -c 1100000 /dev/zero | tr '\0' 'a' >big.csv
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "${program[@]}" $args >stdout 2>stderr
  status=$?
  case_name="--power refuses: $args"
  expect 2 "$message"
done <<'CASES'
--power -m bi --test=beta_y|--power asks nothing: give the model (-m) and the occasions (-n)
--power -m bi -n 4 -d fit.dat --test=beta_y --cases=9|the missing-data patterns of 'fit.dat' can't be read: not fitted
--power -m uni -n 5 -d fit.dat --test=beta_y --cases=9 --dropout=0.1|by a data file's patterns (-d), not both
--power -m uni -n 5 --lavaan=s.R --test=beta_y --cases=9|--power plans a study of the model and writes no script
-m bi -n 4 --test=beta_y s.inp|plan a study: give --power
--power -m bi -n 4 --set=beta_y --test=beta_y --cases=9|--set: 'beta_y' is not NAME=VALUE
--power -m bi -n 4 --against=coupling --cases=9|--against: 'coupling' is not NAME=VALUE
--power -m bi -n 4 --test=beta_y --cases=nine|--cases: 'nine' is not a number of cases
--power -m bi -n 4 --test=beta_y --cases=9 --alpha=high|--alpha must lie between 0 and 1
--power -m bi -n 4 --test=beta_y --cases=9 --population=none.csv|from 'none.csv': there is no such file
--power -m bi -n 4 --test=beta_y --cases=9 --population=notes.csv|from 'notes.csv': it is not a table of parameters
--power -m bi -n 4 --test=beta_y --cases=9 --population=big.csv|from 'big.csv': it is larger than a table
--power -m bi -n 4 --test=beta_y --cases=9 --population=.|from '.':
--power -m uni -n 4 --test=beta_y --cases=9 --replications=2.5|--replications takes a count
--power -m uni -n 4 --test=beta_y --cases=9 --seed=-1|--seed takes a whole number
--power -m uni -n 4 --test=beta_y --cases=9 --jobs=0|--jobs takes a count of threads
-m uni -n 4 --jobs=2 s.inp|--jobs shares a comparison's variants or power's replications
-m uni -n 4 --tests=t.csv s.inp|--comparison and --tests are a comparison's: give --compare
CASES
# Monte Carlo: the same table for a seed, whatever the jobs.
for jobs in 1 2; do
  "${program[@]}" --power -m uni -n 4 --set=beta_y=-0.3 --test=beta_y --cases=40 \
    --replications=6 --seed=3 --jobs=$jobs --power-table=mc$jobs.csv --svg=mc$jobs.svg \
    >stdout 2>stderr
  status=$?
  case_name="--power draws replications on $jobs jobs"
  expect 0 ""
done
cmp -s mc1.csv mc2.csv && grep -q '^40,monte-carlo,wald:beta_y,' mc1.csv &&
  grep -q '<title>Power over the number of cases, alpha 0.05</title>' mc1.svg ||
  fail "Monte Carlo differs with the jobs: $(cat mc1.csv mc2.csv)"

case_name="--power against a restricted model"
"${program[@]}" --power -m bi -n 4 --set=coupling_x_to_y=0.2 --against=coupling=y-to-x \
  --cases=100 >stdout 2>stderr
status=$?
expect 0 ""
grep -q "^  lrt: the likelihood-ratio test against coupling=y-to-x (df 1," stdout ||
  fail "not the test against the restricted model: $(cat stdout)"
case_name="--power takes the missing-data patterns of a data file"
printf '1 2 3 4 5\n2 . 4 5 6\n3 4 . . .\n2 3 4 5 6\n' >few.dat
"${program[@]}" --power -m uni -n 5 -d few.dat --set=beta_y=-0.3 --test=beta_y --cases=100 \
  >stdout 2>stderr
status=$?
expect 0 ""
grep -q "^Missing data: the missing-data patterns of few.dat, in their shares (3 missing-data" \
  stdout || fail "not the file's patterns: $(cat stdout)"
case_name="--power warns where the test is not determined"
"${program[@]}" --power -m uni -n 2 --test=beta_y --cases=9 >stdout 2>stderr
status=$?
expect 0 "ldsgen: warning: the Wald test of beta_y has no power"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --measures=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write table of fit measures 'notes.csv': it is not a table of fit measures"
# The path diagram with the estimates: the script's layout, each free path's value with its
# stars in place of its name, what the values are under it; over a diagram of ldsgen's, not over
# another file, nor over another file the fit writes.
for round in 1 2; do
  "${program[@]}" --fit -m uni -d fit.dat -n 5 --diagram=est.svg --standardized >stdout 2>stderr
  status=$?
  expect 0 ""
done
grep -q '<title>Path diagram of the univariate latent difference score model, 5 occasions, with the fit' est.svg &&
  grep -q 'class="label estimate"[^>]*>-0\.[0-9]\{3\}\*\*\*<' est.svg &&
  grep -q '>Standardized estimates (std.all) of the ML fit; \* p &lt; .05' est.svg &&
  ! grep -q 'class="label free"' est.svg || fail "est.svg is not the diagram with estimates"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --diagram=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write diagram file 'notes.csv': it is not a diagram ldsgen drew"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --diagram=est.svg --svg=est.svg >stdout 2>stderr
status=$?
expect 2 "two of the files the fit writes would be one file, 'est.svg'"
"${program[@]}" -m uni -d fit.dat -n 5 --diagram=est.svg s.inp >stdout 2>stderr
status=$?
expect 2 "--diagram draws the estimates --fit finds: give --fit"
with "--fit of data that never vary" '' --fit -m uni -d same.dat -n 5
for i in 1 2 3 4 5 6 7 8; do echo "1 1 1 1 1"; done >same.dat
"${program[@]}" --fit -m uni -d same.dat -n 5 >stdout 2>stderr
status=$?
expect 1 "the fit did not converge"
# No diagram of estimates short of the maximum, nor of data not fitted: said.
"${program[@]}" --fit -m uni -d same.dat -n 5 --diagram=none.svg >stdout 2>stderr
status=$?
expect 1 "^ldsgen: the diagram 'none.svg' is not written: the fit did not converge"
"${program[@]}" --fit -m uni -d /dev/null -n 5 --diagram=none.svg >stdout 2>stderr
status=$?
expect 1 "^ldsgen: the diagram 'none.svg' is not written: the data were not fitted"
[ -e none.svg ] && fail "a diagram of no fit"
# Two occasions can't determine the dual change model: said before the estimates, and the
# standard errors that can't be computed said too.
with "--fit of a model not identified" '' --fit -m uni -d two.dat -n 2
awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
BEGIN { s = 5; for (i = 1; i <= 200; i++) { l = 10 + 4 * r()
  printf "%.4f %.4f\n", l + r(), 0.8 * l + 4 + r() } }' >two.dat
"${program[@]}" --fit -m uni -d two.dat -n 2 >stdout 2>stderr
status=$?
expect 0 "the model is not identified with 2 occasions"
grep -q "the standard errors could not be computed" stderr ||
  fail "the standard errors are not said: $(cat stderr)"
# Too little memory for the fit (the address space held to 60 MB, where 400 occasions need
# matrices of 12 MB each) is said in words, never a crash. Natively only: an emulator or the
# sanitizers need more room themselves.
if [ -n "${LDSGEN_FAILING_READ:-}" ]; then
  with "--fit without enough memory" '' --fit -m uni -d long.dat -n 400
  awk 'BEGIN { s = 3; for (i = 1; i <= 500; i++) { line = ""; l = i % 13
    for (j = 1; j <= 400; j++) { s = (s * 1103515245 + 12345) % 2147483648
      line = line " " (l + s / 2147483648) }
    print line } }' >long.dat
  (ulimit -v 60000 && exec "${program[@]}" --fit -m uni -d long.dat -n 400 >stdout 2>stderr)
  status=$?
  expect 1 "^ldsgen: not enough memory to fit the model to 'long.dat'$"
fi
# A comparison: every variant fitted to the file read once, the table under 100 columns on
# standard output, its CSVs written as the fit's tables; refusals said as the fit's.
# Two variables at 4 occasions, y's level driving x's change, 4 in 10 of y's values missing,
# and a first case with every value missing.
bivariate_data() {
  awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
    BEGIN { s = 5; print ". . . . . . . ."; for (i = 1; i <= 300; i++) { y = 10 + 4 * r(); g = 2 + r()
      x = 5 + 3 * r(); h = 1 + r(); a = ""; b = ""
      for (j = 1; j <= 4; j++) { v = sprintf("%.4f", y + r()); if (r() > 0.4) v = "."
        a = a " " v; b = b " " sprintf("%.4f", x + r()); n = y + g - 0.2 * y; x = x + h - 0.3 * x + 0.1 * y
        y = n }
      print a b } }' >bi.dat
}
with "--compare of a data file" '' --compare=coupling -m bi -d bi.dat -n 4
bivariate_data
echo 'my notes' >notes.csv
"${program[@]}" --compare=coupling -m bi -d bi.dat -n 4 --jobs=2 --comparison=c.csv \
  --tests=t.csv --svg=c.svg >stdout 2>stderr
status=$?
expect 0 "^ldsgen: warning: 1 case with every value missing left out"
[ "$(grep -c 'with every value missing' stderr)" = 1 ] || fail "not said once: $(cat stderr)"
grep -q 'best by BIC' stdout && grep -q '^Nested tests' stdout || fail "no table: $(cat stdout)"
awk 'length > 99 { exit 1 }' stdout || fail "a line of 100 columns or more"
head -1 c.csv | grep -q '^variant,coupling,npar,logl,aic,' || fail "c.csv: $(head -1 c.csv)"
[ "$(wc -l <c.csv)" = 5 ] || fail "c.csv has not 4 variants"
head -1 t.csv | grep -qx 'restricted,general,chisq.diff,df.diff,pvalue' || fail "t.csv"
grep -q '<title>Comparison of 4 variants</title>' c.svg || fail "c.svg: $(head -c 300 c.svg)"
cp c.csv before.csv
"${program[@]}" --compare=coupling -m bi -d bi.dat -n 4 --jobs=1 --comparison=c.csv \
  --tests=all --tests=t.csv >stdout 2>stderr || fail "not written again: $(cat stderr)"
cmp -s c.csv before.csv || fail "one job's table differs from two jobs'"
[ "$(wc -l <t.csv)" -gt 4 ] || fail "--tests=all tested only the direct pairs"
"${program[@]}" --compare=coupling -m bi -d bi.dat -n 4 --comparison=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write table of variants 'notes.csv': it is not a table of variants ldsgen wrote"
"${program[@]}" --compare=coupling -m bi -d bi.dat -n 4 --tests=notes.csv >stdout 2>stderr
status=$?
expect 2 "cannot write table of nested tests 'notes.csv': it is not a table of nested tests"
"${program[@]}" --compare=coupling -m bi -d bi.dat -n 4 --comparison=x.csv --tests=x.csv \
  >stdout 2>stderr
status=$?
expect 2 "two of the files the comparison writes would be one file, 'x.csv'"
mkdir folder
"${program[@]}" --compare=coupling -m bi -d bi.dat -n 4 --tests=folder >stdout 2>stderr
status=$?
# Windows refuses a folder as the file before the comparison (status 2), POSIX when it is written.
expect "$([ "$eol" = crlf ] && echo 2 || echo 1)" "cannot write table of nested tests 'folder'"
with "--compare leaves out what can't be fitted together" '' --compare=y-change,change-coupling \
  -m bi -d bi.dat -n 4 --coupling=none
bivariate_data
"${program[@]}" --compare=y-change,change-coupling -m bi -d bi.dat -n 4 --coupling=none \
  >stdout 2>stderr
status=$?
expect 0 "left out, not fitted together: y-change none, change-coupling both: a change-to-change"
with "--variants lists the variants" '' --variants=list.txt -m bi -d bi.dat -n 4
bivariate_data
printf '# the couplings asked about\ncoupling=none\n--coupling=y-to-x change-coupling=y-to-x\n' >list.txt
"${program[@]}" --variants=list.txt -m bi -d bi.dat -n 4 --comparison=c.csv >stdout 2>stderr
status=$?
expect 0 "warning: 1 case with every value missing left out"
head -1 c.csv | grep -q '^variant,coupling,change-coupling,npar,' || fail "c.csv: $(head -1 c.csv)"
grep -q '^"coupling none, change-coupling as given",none,as given,19,' c.csv || fail "$(cat c.csv)"
"${program[@]}" --variants=absent.txt -m bi -d bi.dat -n 4 >stdout 2>stderr
status=$?
expect 1 "cannot read 'absent.txt'"
printf 'indicators=2\n' >list.txt
"${program[@]}" --variants=list.txt -m bi -d bi.dat -n 4 >stdout 2>stderr
status=$?
expect 2 "the variants' line 1: 'indicators=2' is not NAME=VALUE"
"${program[@]}" --variants=list.txt --compare=coupling -m bi -d bi.dat -n 4 >stdout 2>stderr
status=$?
expect 2 "Try 'ldsgen --help'"
with "--compare of variants not identified" '' --compare=change -m uni -d two.dat -n 2
printf '1 2\n2 3\n3 5\n4 4\n5 7\n6 6\n. .\n' >two.dat
"${program[@]}" --compare=change -m uni -d two.dat -n 2 >stdout 2>stderr
status=$?
expect 0 "variant 1 (change dual): not identified, and not fitted"
grep -q 'variant 2 (change proportional): 1 case with every value missing' stderr ||
  fail "a warning not of every variant is not said with its variant: $(cat stderr)"
grep -q 'not identified' stdout || fail "the row is not marked: $(cat stdout)"
"${program[@]}" --compare=residuals -m uni -d two.dat -n 2 >stdout 2>stderr
status=$?
expect 1 "no variant was fitted: none is both identified and converged"
printf '1 2\nNA 3\n' >word.dat
for refused in "--compare=coupling -m bi -n 4" "--jobs=2 --fit -m uni -d two.dat -n 2" \
  "--compare=change -m uni -d two.dat -n 2 --jobs=0" "--compare=change -m uni -d two.dat -n 2 --fit" \
  "--compare=sideways -m uni -d two.dat -n 2" "--compare=change -m tri -d two.dat -n 2"; do
  # shellcheck disable=SC2086  # the words are the options
  "${program[@]}" $refused >stdout 2>stderr
  status=$?
  case_name="--compare refused: $refused"
  expect 2 "Try 'ldsgen --help'"
done
"${program[@]}" --compare=change -m uni -d absent.dat -n 2 >stdout 2>stderr
status=$?
expect 1 "cannot read 'absent.dat'"
"${program[@]}" --compare=change -m uni -d word.dat -n 2 >stdout 2>stderr
status=$?
expect 1 "word.dat: line 2 of the data file holds 'NA'"
if [ -n "${LDSGEN_FAILING_READ:-}" ]; then
  with "--compare without enough memory" '' --compare=residuals -m uni -d long.dat -n 400
  awk 'BEGIN { s = 3; for (i = 1; i <= 500; i++) { line = ""; l = i % 13
    for (j = 1; j <= 400; j++) { s = (s * 1103515245 + 12345) % 2147483648
      line = line " " (l + s / 2147483648) }
    print line } }' >long.dat
  (ulimit -v 60000 && exec "${program[@]}" --compare=residuals --jobs=1 -m uni -d long.dat \
    -n 400 >stdout 2>stderr)
  status=$?
  expect 1 "^ldsgen: not enough memory to fit the variants to 'long.dat'$"
fi
with "--fit of a model refused" '' --fit -m tri -d fit.dat -n 5
expect 2 "Try 'ldsgen --help'"
with "--fit of a file that is not there" '' --fit -m uni -d absent.dat -n 3
expect 1 "cannot read 'absent.dat'"
with "--fit of a file with a word" '' --fit -m uni -d word.dat -n 3
printf '1 2 3\n4 NA 6\n' >word.dat
"${program[@]}" --fit -m uni -d word.dat -n 3 >stdout 2>stderr
status=$?
expect 1 "word.dat: line 2 of the data file holds 'NA', which is no number"
# Files that hold no data are no fit: a folder can't be read, an empty file holds no values.
with "--fit of a folder" '' --fit -m uni -d . -n 3
expect 1 "cannot read '.'"  # with the system's reason where it opens a folder to read
with "--fit of an empty file" '' --fit -m uni -d /dev/null -n 3
expect 1 "/dev/null: the data file holds no values"
# A file the fit would read wrongly is refused with the check's words: 13 values a line for a
# model of 10 variables, a comma in a number, a comma for a decimal point.
with "--fit of a file with more columns than the model" '' --fit -m bi -d wide.dat -n 5
for i in $(seq 40); do echo "1 2 3 4 5 6 7 8 9 10 11 12 13"; done >wide.dat
"${program[@]}" --fit -m bi -d wide.dat -n 5 >stdout 2>stderr
status=$?
expect 1 "wide.dat: every line of data read (40 lines) has 13 values, but the model names 10"
grep -q "not fitted: the file would be read wrongly" stderr && [ ! -s stdout ] ||
  fail "fitted all the same: $(cat stderr)"
for line in '1,114 2.5 3' '11,48 2 3'; do
  with "--fit of '$line'" '' --fit -m uni -d commas.dat -n 3
  { echo "$line"; echo "1 2 3"; echo "2 3 4"; } >commas.dat
  "${program[@]}" --fit -m uni -d commas.dat -n 3 >stdout 2>stderr
  status=$?
  expect 1 "a comma in a number, 1,114 or 11,48, separates two values"
done
# Nothing between two commas is no value, to the fit as to Mplus: the values after it shift.
with "--fit of an empty field" '' --fit -m uni -d empty.csv -n 3
printf '1,,3\n4,5,6\n7,8,9\n' >empty.csv
"${program[@]}" --fit -m uni -d empty.csv -n 3 >stdout 2>stderr
status=$?
expect 1 "empty.csv: line 1, value 2 is empty (nothing between two commas): the fit reads no value there"
# A header names the columns; R's write.csv is read as it is.
with "--fit of R's write.csv" '' --fit -m uni -d r.csv -n 3
awk 'BEGIN { print "\"\",\"y1\",\"age\",\"y3\",\"Y2\""; s = 3
  for (i = 1; i <= 60; i++) { s = (s * 1103515245 + 12345) % 2147483648; l = 10 + s % 7
    printf "\"%d\",%d,%d,%s,%d\n", i, l, 20 + i, (i % 9 == 0 ? "NA" : l + 2 + i % 3), l + 1 + i % 2 } }' >r.csv
"${program[@]}" --fit -m uni -d r.csv -n 3 --covariates=age >stdout 2>stderr
status=$?
grep -q "^Data: r.csv, 60 cases" stdout && grep -q "^  y0_on_age " stdout ||
  fail "not the fit of r.csv: $(head -c 300 stdout) $(cat stderr)"
with "a header lacking the model's names" '' --fit -m uni -d dep.dat -n 3
printf 'id dep1 dep2 dep3\n1 2 3 4\n2 3 4 6\n' >dep.dat
"${program[@]}" --fit -m uni -d dep.dat -n 3 >stdout 2>stderr
status=$?
expect 1 "dep.dat: its header line names no column y1"
grep -q "dep.dat: to read its columns as its header names them, give --y-name=dep" stderr ||
  fail "no advice: $(cat stderr)"
with "NA without a header" '' --fit -m uni -d na.dat -n 3
printf '1 2 3\n4 NA 6\n5 6 8\n' >na.dat
"${program[@]}" --fit -m uni -d na.dat -n 3 >stdout 2>stderr
status=$?
expect 1 "na.dat: to read NA as missing, give --missing=NA"
with "--missing=NA for a script" '' -m uni -d d.dat -n 3 --missing=NA s.inp
expect 2 "the missing-value code NA is read by --fit alone: Mplus takes no such code"
# Reading stops at the first value refused, and a long value is cut in the message.
with "--fit of /dev/urandom" '' --fit -m uni -d /dev/urandom -n 3
expect 1 "/dev/urandom: "
with "--fit of a value of 10 MB" '' --fit -m uni -d long.dat -n 3
{ echo "1 2 3"; head -c 10000000 /dev/zero | tr '\0' 7; echo; } >long.dat
"${program[@]}" --fit -m uni -d long.dat -n 3 >stdout 2>stderr
status=$?
expect 1 "line 2 of the data file holds '7777777777777777777777777777777777777777...'"
[ "$(wc -c <stderr)" -lt 300 ] || fail "a message of $(wc -c <stderr) bytes"
# The files the fit writes are refused before it: status 2, nothing written.
with "--fit into a folder that is not there" '' --fit -m uni -d fit.dat -n 5 --estimates=no/e.csv
expect 2 "cannot write table of estimates 'no/e.csv': "
for options in "--estimates=x.csv --measures=x.csv" "--svg=x.csv --measures=./x.csv"; do
  with "--fit with two files at one place ($options)" '' --fit -m uni -d fit.dat -n 5 $options
  expect 2 "two of the files the fit writes would be one file"
  only_files
done
# Groups and a covariate: cases without the covariate's value or of another group left out,
# and said; each group's own values named by the group; every group drawn.
with "--fit with groups and a covariate" '' --fit -m uni -d groups.dat -n 5
awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
BEGIN { s = 9; for (i = 1; i <= 400; i++) { a = 40 + 20 * r(); l = 8 + 0.05 * a + 4 * r()
  g = 2 + r(); line = ""
  for (j = 1; j <= 5; j++) { line = line " " sprintf("%.4f", l + r()); l = l + g - 0.2 * l }
  print line, (i == 1 ? "." : sprintf("%.2f", a)), (i >= 2 && i <= 4 ? 3 : 1 + i % 2) } }' >groups.dat
"${program[@]}" --fit -m uni -d groups.dat -n 5 --columns="y1 y2 y3 y4 y5 age sex" \
  --covariates=age --groups=sex --group-codes="1=girls 2=boys" --equal=beta-y \
  --svg=groups.svg >stdout 2>stderr
status=$?
expect 0 "1 case lacking a covariate's value left out"
grep -q "3 cases whose sex is none of the codes given left out" stderr ||
  fail "the cases of another group are not said: $(cat stderr)"
tr -d '\r' <stdout >report
grep -q '^Data: groups.dat, 396 cases' report && grep -q '^  beta_y  *-0\.' report &&
  grep -q '^  y0_on_age_boys  *0\.' report || fail "not the groups' report: $(cat report)"
grep -q 'girls' groups.svg && grep -q 'boys' groups.svg || fail "groups.svg lacks a group"

# Data no fit can be made of are refused, saying why, with status 1 and nothing written.
fit_data() {
  awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
  BEGIN { s = 7; for (i = 1; i <= 300; i++) { l = 10 + 4 * r(); g = 2 + r(); line = ""
    for (j = 1; j <= 5; j++) { line = line " " sprintf("%.4f", l + r()); l = l + g - 0.2 * l }
    print line } }'
}
with "--fit of files without cases" '' --fit -m uni -d empty.dat -n 5
: >empty.dat
printf '. . . . .\n. . . . .\n' >missing.dat
for c in "empty.dat|the data file holds no values" "/dev/null|the data file holds no values" \
  "missing.dat|there are no cases to fit: none has a value of the model's variables"; do
  file=${c%%|*}
  "${program[@]}" --fit -m uni -d $file -n 5 --estimates=e.csv --measures=m.csv --svg=f.svg \
    >stdout 2>stderr
  status=$?
  expect 1 "${c#*|}"
  [ -s stdout ] && fail "$file: a report of no cases: $(cat stdout)"
  { [ -e e.csv ] || [ -e m.csv ] || [ -e f.svg ]; } && fail "$file: a table or figure written"
done
grep -q "2 cases with every value missing left out" stderr ||
  fail "the empty cases are not said: $(cat stderr)"
with "--fit of data that can't be fitted" '' --fit -m uni -d few.dat -n 5
printf '1 2 3 4 5\n2 3 4 5 7\n3 3 5 6 9\n' >few.dat
printf '1e160 1 1' >large.dat
fit_data | awk '{ $3 = "."; print }' >unseen.dat
{ fit_data; echo '1e160 1 1 1 1'; } >larger.dat
for c in "few.dat 5|3 cases are too few to fit 5 variables: their sample covariance matrix" \
  "large.dat 3|the column y1 has one value: it can't vary" \
  "unseen.dat 5|the column y3 has no values: every case lacks it" \
  "larger.dat 5|a value of 1e+160 is too large to fit"; do
  file=${c%% *} count=${c#* }
  "${program[@]}" --fit -m uni -d "$file" -n "${count%%|*}" --svg=f.svg >stdout 2>stderr
  status=$?
  expect 1 "$file: ${c#*|}"
  { [ -s stdout ] || [ -e f.svg ]; } && fail "$file: a report or figure written"
done
fit_data | awk '{ print $0, 40 }' >same_age.dat
"${program[@]}" --fit -m uni -d same_age.dat -n 5 --columns="y1 y2 y3 y4 y5 age" \
  --covariates=age >stdout 2>stderr
status=$?
expect 1 "same_age.dat: the covariate age does not vary: the model's change can't be"
# A column that repeats another leaves the unrestricted model unfitted: the measures compared
# with it are empty, and why is said.
with "--fit of a column that repeats another" '' --fit -m uni -d twice.dat -n 5
fit_data | awk '{ $5 = $4; print }' >twice.dat
"${program[@]}" --fit -m uni -d twice.dat -n 5 --measures=m.csv >stdout 2>stderr
status=$?
expect 0 "the unrestricted model (every mean and covariance free) could not be fitted"
grep -q '^chisq,$' m.csv && grep -q '^cfi,$' m.csv && grep -q '^srmr,$' m.csv ||
  fail "measures without an unrestricted model: $(cat m.csv)"
with "--fit that did not converge says so first" '' --fit -m uni -d same.dat -n 5
for i in 1 2 3 4 5 6 7 8; do echo "1 1 1 1 1"; done >same.dat
"${program[@]}" --fit -m uni -d same.dat -n 5 --estimates=e.csv >stdout 2>stderr
status=$?
expect 1 "the fit did not converge"
[ "$(head -1 stdout | tr -d '\r')" = "The fit did not converge: the values below are where the \
search stopped, not estimates." ] || fail "not said first: $(head -1 stdout)"
[ -e e.csv ] && fail "a table of what is not estimates"
# The search starts from --start's values, and from more starts when asked.
with "--fit from --start and random starts" '' --fit -m uni -d fit.dat -n 5 --random-starts=3
fit_data >fit.dat
"${program[@]}" --fit -m uni -d fit.dat -n 5 --random-starts=3 >stdout 2>stderr
status=$?
expect 0 ""
grep -q '^Random starts: [0-4] of 4 starts reached the best log-likelihood' stdout ||
  fail "the starts are not said: $(head -5 stdout)"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --start=var-y0=-4 >stdout 2>stderr
status=$?
expect 1 "the fit can't start: the log-likelihood at the starting values is not finite"
"${program[@]}" -m uni -d fit.dat -n 5 --random-starts=3 s.inp >stdout 2>stderr
status=$?
expect 2 "--random-starts gives --fit more starts: give --fit"
"${program[@]}" --fit -m uni -d fit.dat -n 5 --random-starts=many >stdout 2>stderr
status=$?
expect 2 "--random-starts takes a count of starts from 0 to 1000, not 'many'"
# With the changes coupled, the report gives the size of the transition's eigenvalues the
# figure's words give.
with "--fit of coupled changes gives the transition's size" '' --fit -m bi -d bi.dat -n 5
awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
BEGIN { s = 3; for (i = 1; i <= 400; i++) { l = 10 + 4 * r(); g = 2 + r(); k = 5 + 2 * r()
  h = 1 + r(); ys = ""; xs = ""
  for (j = 1; j <= 5; j++) { ys = ys " " sprintf("%.4f", l + r()); xs = xs " " sprintf("%.4f", k + r())
    d = g - 0.2 * l + 0.1 * k; k = k + h - 0.3 * k; l = l + d }
  print ys xs } }' >bi.dat
"${program[@]}" --fit -m bi -d bi.dat -n 5 --change-coupling=y-to-x >stdout 2>stderr
status=$?
expect 0 ""
tr -d '\r' <stdout >report
grep -A1 '^  eigenvalue_size  *[0-9.-]* ' report |
  grep -q '^    the largest size of the eigenvalues of the transition' || fail "no size of the transition's eigenvalues: $(tail -4 report) $(cat stderr)"
# A proportional change whose 95% interval holds 0: the figure's words say the data can't tell
# which way the level goes.
with "--fit of a change whose direction the data cannot tell" '' --fit -m uni -d flat.dat -n 5
awk 'function r() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 - 0.5 }
BEGIN { s = 11; for (i = 1; i <= 300; i++) { l = 10 + 4 * r(); g = 2 + r(); line = ""
  for (j = 1; j <= 5; j++) { line = line " " sprintf("%.4f", l + r()); l = l + g }
  print line } }' >flat.dat
"${program[@]}" --fit -m uni -d flat.dat -n 5 --svg=flat.svg >stdout 2>stderr
status=$?
expect 0 ""
tr '\n' ' ' <flat.svg | grep -q 'the data cannot tell whether it moves towards it or away from it' ||
  fail "the figure says a direction: $(grep -o 'equilibrium at [^<]*' flat.svg)"

# An output with groups: a set of columns a group, named in lower case, and the figure.
with "--dynamics of an output with groups" '' --dynamics=groups.out
f="$golden/univariate_5.out"
{ sed -n 1,15p "$f"; printf '\nGroup GIRLS\n'; sed -n 16,74p "$f"; printf '\nGroup BOYS\n'
  sed -n 16,74p "$f" | sed 's/ -0\.2[0-9]* / -0.100 /'; sed -n '75,$p' "$f"; } >groups.out
"${program[@]}" --dynamics=groups.out --svg=g.svg -q >stdout 2>stderr
status=$?
expect 0 ""
head -1 stdout | grep -q '^occasion,y_girls,y_girls_lower,y_girls_upper,y_boys,' ||
  fail "not a set of columns a group: $(head -1 stdout)"
grep -q '>boys: the brown lines<' g.svg || fail "g.svg lacks the groups"
with "--dynamics of a cut output" '' --dynamics=cut.out
head -c 3000 "$golden/bivariate_5.out" >cut.out
"${program[@]}" --dynamics=cut.out >stdout 2>stderr
status=$?
expect 1 "cannot read the dynamics from 'cut.out': it ends inside its MODEL RESULTS section"
[ -s stdout ] && fail "wrote a table: $(head -c 100 stdout)"
with "--dynamics of an output with a starred estimate" '' --dynamics=star.out
sed 's/^    LX1            0.115 /    LX1        ********* /' "$golden/bivariate_5.out" >star.out
"${program[@]}" --dynamics=star.out >stdout 2>stderr
status=$?
expect 1 "star.out': line [0-9]*: DY1 ON LX1 can't be read: Mplus printed stars"
[ -s stdout ] && fail "wrote a table: $(head -c 100 stdout)"
with "--dynamics of an output whose names hold escapes" '' --dynamics=esc.out
sed 's/^ Y0 / '$'\x1b''[2J0 /; s/^    LY1 /    L'$'\x1b''[2J1 /' "$golden/univariate_5.out" >esc.out
"${program[@]}" --dynamics=esc.out >stdout 2>stderr
status=$?
expect 1 'esc.out.: line [0-9]*: the initial level .x1B.2J0 names no variable'
grep -q $'\x1b' stderr && fail "an escape reached the terminal"
with "--dynamics of an output without variances" '' --dynamics=part.out
sed '/^ Variances/,/^$/d' "$golden/univariate_5.out" >part.out
"${program[@]}" --dynamics=part.out -q >stdout 2>stderr
status=$?
expect 0 "warning: 'part.out' lacks the variance of the initial level of y and the variance of the slope of y: the levels are drawn without bands"
grep -q '^5,[0-9.]*,,$' stdout || fail "bands without variances: $(tail -1 stdout)"
with "--dynamics at covariates' values of an output without covariates" '' \
  --dynamics="$golden/univariate_5.out" --at=age=40
expect 2 "--at gives covariates' values, and the output has no covariates"
[ -s stdout ] && fail "wrote a table: $(head -c 100 stdout)"
with "--dynamics with a count that is not one" '' --dynamics=r.out -n 1.5
expect 2 '"1.5" is not a whole number of occasions'
with "--dynamics of more occasions than it draws" '' --dynamics="$golden/univariate_5.out" -n 100001
expect 2 "the expected levels are worked out for at most 100000 occasions, not 100001"
with "--dynamics of an output that claims too many occasions" '' --dynamics=many.out
sed 's/^ LY5      BY/ LY2000000000 BY/' "$golden/univariate_5.out" >many.out
"${program[@]}" --dynamics=many.out -q >stdout 2>stderr
status=$?
expect 1 "not 2000000000: give fewer with -n"
with "--dynamics takes no answers" '' --dynamics=r.out -m bi
expect 2 "dynamics reads an existing Mplus output and takes no answers but -n"

# Options that would be ignored, and outputs that would overwrite each other, are refused before
# anything is made.
for options in "--dynamics=r.out --y-name=a" "--draw=s.inp --coupling=none" \
  "--dynamics=r.out --start=1=0.1"; do
  # shellcheck disable=SC2086
  with "refused: $options" '' $options
  expect 2 "takes no model options"
done
with "refused: --id without --columns" '' -m uni -d d.dat -n 3 --id=id s.inp
expect 2 "--id names one of the data file's columns: give them all with --columns"
only_files
with "covariates: written and drawn" '' -m uni -d d.dat -n 3 \
  --columns="id y1 y2 y3 age sex" --covariates="age sex" --svg=s.svg -q s.inp
expect 0 ""
grep -q '^y0 sy ON age sex;' s.inp || fail "s.inp lacks the covariates' effects"
grep -q 'effect of sex on the slope of y' s.svg || fail "s.svg lacks the covariates' effects"
with "refused: a covariate the file does not have" '' -m uni -d d.dat -n 3 \
  --columns="id y1 y2 y3 age" --covariates="age sex" s.inp
expect 2 "the covariate 'sex' is not one of the data file's columns"
# (Windows keeps a link's own place, so a link and its target are two files there.)
links=$([ "$eol" = lf ] && echo "--svg=link --lavaan=target")
for outputs in "--svg=x --lavaan=x" "--svg=x --lavaan=./x" "--lavaan=s.inp" "--svg=./s.inp" \
  ${links:+"$links"}; do
  fresh "two files at one place: $outputs"
  [[ $outputs == *link* ]] && ln -s target link
  # shellcheck disable=SC2086
  "${program[@]}" $outputs -m uni -d d.dat -n 3 s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 2 "one file\|goes: the script needs a name of its own"
  [[ $outputs == *link* ]] && rm link
  only_files
done
# A FIFO is not opened to be checked, which would take its reader: the diagram reaches it.
if [ "$eol" = lf ]; then
  fresh "--svg to a FIFO"
  mkfifo p
  cat p >got.svg &
  timeout 20 "${program[@]}" --svg=p -m uni -d d.dat -n 3 -q s.inp </dev/null >stdout 2>stderr
  status=$?
  wait
  expect 0 ""
  cmp -s got.svg "$golden/univariate_3.svg" || fail "the FIFO got $(head -c 100 got.svg)"
fi
# A file that fails to be read is not taken for an empty one, which may be replaced.
if [ -n "${LDSGEN_FAILING_READ:-}" ]; then
  fresh "a file that can't be read is left as it is"
  printf '1 2 3\n' >s.inp
  LD_PRELOAD=$LDSGEN_FAILING_READ LDSGEN_FAIL_READ=/s.inp "${program[@]}" -m uni -d s.inp -n 3 \
    s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 2 "cannot create script file 's.inp': Input/output error"
  [ "$(cat s.inp)" = "1 2 3" ] || fail "s.inp changed"
  only_files s.inp
  fresh "a diagram file that can't be read is left as it is"
  printf 'mine\n' >x.svg
  LD_PRELOAD=$LDSGEN_FAILING_READ LDSGEN_FAIL_READ=/x.svg "${program[@]}" -m uni -d d.dat -n 3 \
    --svg=x.svg s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 2 "cannot write diagram file 'x.svg': Input/output error"
  only_files x.svg
  # A read that fails mid-file is an error, not the file's end.
  fresh "--fit of a file whose reads fail midway"
  awk 'BEGIN { for (i = 0; i < 100000; i++) print i % 7, i % 5 + 1, i % 3 + 2 }' >big.dat
  LD_PRELOAD=$LDSGEN_FAILING_READ LDSGEN_FAIL_READ=/big.dat LDSGEN_FAIL_READ_AFTER=3 \
    "${program[@]}" --fit -m uni -d big.dat -n 3 </dev/null >stdout 2>stderr
  status=$?
  expect 1 "cannot read 'big.dat': Input/output error"
  [ ! -s stdout ] || fail "a fit was reported: $(head -3 stdout)"
  # The earlier script read well when it was named, and fails when it is to be replaced.
  fresh "an earlier script that can't be read when it is to be replaced is left as it is"
  old_script >s.inp
  LD_PRELOAD=$LDSGEN_FAILING_READ LDSGEN_FAIL_READ=/s.inp LDSGEN_FAIL_READ_AFTER=2 \
    "${program[@]}" -m uni -d d.dat -n 3 s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 1 "cannot write script file 's.inp': Input/output error"
  cmp -s s.inp <(old_script) || fail "s.inp changed"
  only_files s.inp
fi
with "--svg in a folder that is not there" '' -m uni -d d.dat -n 3 --svg=missing/x.svg s.inp
expect 2 "cannot write diagram file 'missing/x.svg': No such file or directory"
only_files
fresh "a typed script name where the R script goes is asked again"
printf '%b' 'm.R\ns.inp\n0\nd.dat\n3\n' | timeout 60 "${program[@]}" --lavaan=m.R -q \
  >stdout 2>stderr
status=$?
expect 0 "'m.R' is where the R script goes: the script needs a name of its own; give another name"
only_files m.R s.inp

# The R script beside the script: written from the same answers, and only over one of ours.
with "--lavaan writes the R script" '' -m uni -d d.dat -n 3 --lavaan=s.R s.inp
expect 0 ""
only_files s.R s.inp
cmp -s s.R <(native <"$golden/univariate_3.R") || fail "s.R differs from univariate_3.R"
with "--lavaan leaves an R file of the user's own" '' -m uni -d d.dat -n 3 --lavaan=mine.R s.inp
printf 'x <- 1\n' >mine.R
"${program[@]}" -m uni -d d.dat -n 3 --lavaan=mine.R s.inp >stdout 2>stderr
status=$?
expect 2 "cannot write R script 'mine.R': it is not an R script ldsgen wrote"
[ "$(cat mine.R)" = "x <- 1" ] || fail "mine.R changed"

with "-- before a script name that begins with -" '' -m 0 -d d.dat -n 3 -- -s.inp
expect 0 "" ./-s.inp univariate_3.inp
with "--help" '' --help
expect 0 ""
grep -q -- '--occasions=N' stdout && grep -q '143' stdout || fail "help: $(head -c 300 stdout)"
with "--version" '' -V
expect 0 ""
grep -q '^ldsgen [0-9]' stdout || fail "version: $(cat stdout)"
while IFS='|' read -r name message args; do
  # shellcheck disable=SC2086
  with "refused: $name" '' $args
  expect 2 "$message"
  grep -q "Try 'ldsgen --help' for more information." stderr || fail "no hint to --help"
  only_files
done <<'CASES'
model 2|wrong model '2': only univariate (uni, 0) and bivariate (bi, 1)|-m 2 -d d.dat -n 3 s.inp
occasions 4,5|"4,5" is not a whole number of occasions|-m 0 -d d.dat -n 4,5 s.inp
occasions 1|a change model needs at least 2 occasions|-m 0 -d d.dat -n 1 s.inp
a folder|the script file name 'dir/' names a folder|-m 0 -d d.dat -n 3 dir/
unknown option|unrecognized option '--colour'|--colour s.inp
missing value|option '--data' requires an argument|s.inp --data
two scripts|one script at a time|a.inp b.inp
CASES
with "a script name given that holds a data file is refused" '' -m 0 -d d.dat -n 3 d.dat
printf '1 2 3\n' >d.dat
printf '' | timeout 60 "${program[@]}" -m 0 -d d.dat -n 3 d.dat >stdout 2>stderr
status=$?
expect 2 "'d.dat' is not an ldsgen script and is left as it is"
only_files d.dat

# The diagram from the console: --svg beside the script, --draw of an existing script. Both
# are the page's Download SVG, byte for byte.
with "--svg writes the diagram with the script" '' -m 1 -d d.dat -n 3 --svg=s.svg s.inp
expect 0 "wrote s.inp"
cmp -s s.svg "$golden/bivariate_3.svg" || fail "s.svg has other line ends"
with "--draw draws an existing script" ''
printf 's.inp 0 d.dat 3' | timeout 60 "${program[@]}" -q >/dev/null
sed -e 's/^TITLE:.*/TITLE: my study/' -e 's/\* (1);/*-0.2 (1);/' s.inp >edited.inp
timeout 60 "${program[@]}" --draw s.inp >drawn.svg 2>stderr
status=$?
expect 0 ""
cmp -s drawn.svg "$golden/univariate_3.svg" || fail "drawn.svg differs from univariate_3.svg"
timeout 60 "${program[@]}" --draw=edited.inp --svg edited.svg >stdout 2>stderr
status=$?
expect 0 ""
cmp -s edited.svg "$golden/univariate_3.svg" || fail "the edited script draws another diagram"
printf '1 2 3\n4 5 6\n' >d.dat
timeout 60 "${program[@]}" --draw d.dat >stdout 2>stderr
status=$?
expect 1 "'d.dat' is not a script: it has no MODEL statements to draw"
timeout 60 "${program[@]}" --draw missing.inp >stdout 2>stderr
status=$?
expect 1 "cannot read 'missing.inp'"
sed -i 's/^MODEL:\(\r\?\)$/MODEL:\1\nf1 by y1 y2;\1/' edited.inp
timeout 60 "${program[@]}" --draw=edited.inp >stdout 2>stderr
status=$?
expect 0 "ldsgen: not drawn, not understood: f1 by y1 y2"
printf 'my notes\n' >notes.txt
timeout 60 "${program[@]}" --draw=s.inp --svg=notes.txt >stdout 2>stderr
status=$?
expect 1 "cannot write diagram file 'notes.txt': it is not a diagram ldsgen drew"
if [ "$eol" = lf ]; then
  timeout 60 "${program[@]}" --draw=s.inp --svg=/dev/full >stdout 2>stderr
  status=$?
  expect 1 "cannot write diagram file '/dev/full': No space left on device"
fi
run "--svg does not replace a file that is not a diagram" ''
printf 'my notes\n' >notes.txt
timeout 60 "${program[@]}" -m 0 -d d.dat -n 3 --svg notes.txt s.inp >stdout 2>stderr
status=$?
expect 2 "cannot write diagram file 'notes.txt': it is not a diagram ldsgen drew"
only_files notes.txt

if [ "$eol" = lf ]; then
  # A character past U+FFFF as R's \U{...}: R's \u{...} takes 4 digits at most.
  run "the R script names a data file with a character past U+FFFF" ''
  LANG=C.UTF-8 timeout 60 "${program[@]}" -m 0 -d $'clef \xf0\x9d\x84\x9e.dat' -n 3 \
    --lavaan=m.R -q s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 0 ""
  grep -q '^data_file <- "clef \\U{1d11e}.dat"' m.R || fail "$(grep -a data_file m.R)"
  if command -v Rscript >/dev/null; then
    parsed=$(Rscript -e 'l <- grep("^data_file", readLines("m.R"), value = TRUE)' \
      -e 'cat(utf8ToInt(eval(parse(text = sub("^data_file <- ", "", l)))))' 2>&1)
    [ "$parsed" = "99 108 101 102 32 119070 46 100 97 116" ] || fail "R reads '$parsed'"
  fi
fi

if [ "$eol" = crlf ]; then
  # Windows: names are Unicode whatever the code page, the DATA statement carries the data name
  # in the code page (1252 for this LANG) through which Mplus opens files, and a character the
  # code page lacks is warned of.
  run "a Unicode script name, and the data name in the code page" ''
  printf '\xc3\x9cberpr\xc3\xbcfung.inp 0 Gr\xc3\xb6\xc3\x9fe\xe2\x82\xac\xc5\x82.dat 3' |
    LANG=C.UTF-8 timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  expect 0 "holds characters that this Windows code page (1252) lacks"
  only_files $'\xc3\x9cberpr\xc3\xbcfung.inp'
  grep -q $'^DATA: FILE IS Gr\xf6\xdfe\x80?.dat;\r$' $'\xc3\x9cberpr\xc3\xbcfung.inp' ||
    fail "DATA line: $(grep -a DATA ./*.inp | od -c | head -3)"
  # The R script takes the name as typed, which R opens in Unicode.
  run "the R script names the data file as typed" ''
  LANG=C.UTF-8 timeout 60 "${program[@]}" -m 0 -d $'Gr\xc3\xb6\xc3\x9fe\xc5\x82.dat' -n 3 \
    --lavaan=m.R -q s.inp </dev/null >stdout 2>stderr
  status=$?
  expect 0 "holds characters that this Windows code page (1252) lacks"
  grep -q '^data_file <- "Gr\\u{f6}\\u{df}e\\u{142}.dat"' m.R || fail "$(grep -a data_file m.R)"

  run "a full disk says so" 'Z:\\dev\\full 0 d.dat 3'
  expect 1 "cannot write script file 'Z:.dev.full': No space left on device"
fi

if [ "$eol" = lf ]; then
  # Answers through a FIFO, so that the test can act between two of them: start NAME, then
  # answer WORDS..., then finish (closes the answers and waits).
  start() {
    run "$1" ''
    mkfifo answers
    "${program[@]}" <answers >stdout 2>stderr &
    pid=$!
    exec 3>answers
  }
  answer() { printf '%s ' "$@" >&3; sleep 0.3; }
  finish() {
    exec 3>&-
    wait $pid
    status=$?
    rm answers
  }

  # The guard holds at the rename: a file of the user's own that took the script's name while
  # the questions were answered is left, and the script is kept beside it.
  for existing in no yes; do
    start "a data file saved under the name meanwhile is left, script existing: $existing"
    kept=s-1.inp
    [ $existing = yes ] && old_script >s.inp && : >s-1.inp && kept=s-2.inp
    answer s.inp 0 d.dat
    printf '1 2 3\n' >s.inp
    answer 3
    finish
    expect 1 "a file that is not an ldsgen script took its name while the questions were answered, and is left as it is; the script is kept as '$kept'" \
      $kept univariate_3.inp
    [ "$(cat s.inp)" = "1 2 3" ] || fail "s.inp was replaced"
    [ $existing = yes ] && only_files s-1.inp s-2.inp s.inp
    [ $existing = no ] && only_files s-1.inp s.inp
  done

  # An earlier script that is removed while the questions are answered: the name is free again.
  start "an earlier script removed meanwhile: the script takes its name"
  old_script >s.inp
  answer s.inp 0 d.dat
  rm s.inp
  answer 3
  finish
  expect 0 "" s.inp univariate_3.inp
  only_files s.inp

  # Leftovers of a killed run are removed by the next run for the same name, never a live run's.
  run "leftovers of a run that was killed are removed" ''
  sh -c 'exit 0' &
  dead=$!
  wait $dead
  sleep 30 &
  alive=$!
  leftover="s.inp.ldsgen-$(hostname)-$dead-abcdef.tmp" live="s.inp.ldsgen-$(hostname)-$alive-abcdef.tmp"
  : >"$leftover"
  : >"$live"
  : >"other.inp.ldsgen-$(hostname)-$dead-abcdef.tmp"
  : >"s.inp.ldsgen-$(hostname)-99999999999999999999999-abcdef.tmp"
  printf 's.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  kill $alive
  expect 0 "removed '$leftover', left by an ldsgen run that ended before it was done" \
    s.inp univariate_3.inp
  only_files "other.inp.ldsgen-$(hostname)-$dead-abcdef.tmp" s.inp \
    "s.inp.ldsgen-$(hostname)-99999999999999999999999-abcdef.tmp" "$live"

  start "a run does not remove the temporary file of a live run"
  answer s.inp 0
  printf 's.inp 1 d.dat 4' | timeout 60 "${program[@]}" >/dev/null 2>second
  answer d.dat 3
  finish
  expect 0 "" s.inp univariate_3.inp
  grep -v '^ldsgen: wrote ' second && fail "the second run said: $(cat second)"
  only_files s.inp second

  # Names that lead to a pipe through links are written directly.
  run "/dev/fd/3 leads to a pipe" ''
  { printf '/dev/fd/3 0 d.dat 3' | timeout 60 "${program[@]}" 3>&1 >stdout 2>stderr; } | cat >piped
  status=${PIPESTATUS[0]}
  expect 0 "" piped univariate_3.inp
  only_files piped

  # A count whose script can't fit on the disk is refused, both sizes said, and asked again.
  run "a script larger than the free space is refused" 's.inp 0 d.dat 2147483647 3'
  if [ "$(df -k --output=avail . | tail -n 1)" -gt 600000000 ]; then
    echo "skip: $case_name (this disk has room for 591 GB)"
  else
    expect 0 "a script of 2147483647 occasions takes 591,[0-9,]* bytes, and only [0-9,]* bytes are free where 's.inp' goes" \
      s.inp univariate_3.inp
  fi

  # Messages show a C1 control character escaped, as terminals would obey it.
  run "a C1 control character in a message is escaped" ''
  printf '1 2 3\n' >$'d\xc2\x9b2J.dat'
  printf 'd\xc2\x9b2J.dat\ns.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  expect 0 "'d\\\\xC2\\\\x9B2J.dat' is not an ldsgen script" s.inp univariate_3.inp

  # A full disk, at once and in the middle of a huge body: an error, not a success, and an
  # earlier script stays whole.
  for model in 0 1; do
    run "full disk, model $model" ''
    printf '/dev/full %s d.dat 2147483647' "$model" | timeout 60 "${program[@]}" >stdout 2>stderr
    status=$?
    expect 1 "cannot write script file '/dev/full': No space left on device"
    run "file size limit in the body, model $model" ''
    old_script >big.inp
    printf 'big.inp %s d.dat 100000' "$model" |
      (trap '' XFSZ && ulimit -f 4096 && timeout 60 "${program[@]}") >stdout 2>stderr
    status=$?
    expect 1 "cannot write script file 'big.inp': File too large"
    cmp -s big.inp <(old_script) || fail "big.inp changed"
    only_files big.inp
  done

  run "a symbolic link stays, and the file it points to is replaced" ''
  mkdir scripts && old_script >scripts/real.inp && ln -s scripts/real.inp link.inp
  printf 'link.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  expect 0 "" scripts/real.inp univariate_3.inp
  [ -L link.inp ] || fail "link.inp is no longer a link"
  [ "$(ls -A scripts)" = real.inp ] || fail "scripts holds $(ls -A scripts)"
  run "a link in a folder points beside itself" ''
  mkdir scripts && old_script >scripts/real.inp && ln -s real.inp scripts/link.inp
  printf 'scripts/link.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  expect 0 "" scripts/real.inp univariate_3.inp
  [ -L scripts/link.inp ] || fail "scripts/link.inp is no longer a link"

  run "a loop of links is an error" ''
  ln -s loop.inp loop.inp
  printf 'loop.inp 0 d.dat 3' | timeout 60 "${program[@]}" >stdout 2>stderr
  status=$?
  expect 1 "cannot create script file 'loop.inp': Too many levels of symbolic links"

  run "a device is written directly" '/dev/null 1 d.dat 4'
  expect 0 ""
  only_files

  # Closed standard descriptors: no message may land in the script.
  for fd in 0 1 2; do
    run "standard descriptor $fd closed" ''
    printf 's.inp 0 d.dat\nx 3' >answers
    case $fd in
      0) timeout 60 "${program[@]}" <&- >stdout 2>stderr ;;
      1) timeout 60 "${program[@]}" <answers >&- 2>stderr ;;
      2) timeout 60 "${program[@]}" <answers >stdout 2>&- ;;
    esac
    status=$?
    rm answers
    if [ $fd = 0 ]; then
      expect 1 "input ended before the script file name was given"
    else
      [ "$status" = 0 ] || fail "status $status"
      if cmp -s s.inp "$golden/univariate_3.inp"; then pass; else fail "wrong script"; fi
    fi
  done

  # Ctrl-C at each question, both models: the earlier script stays and nothing else is left.
  # (Background jobs of a script start with SIGINT ignored; env gives it back its default.)
  while IFS='|' read -r input questions; do
    for existing in yes no; do
      run "Ctrl-C after '$input', script existing: $existing" ''
      [ $existing = yes ] && old_script >s.inp
      mkfifo answers
      env --default-signal=INT "${program[@]}" <answers >stdout 2>stderr &
      pid=$!
      exec 3>answers
      printf '%s ' $input >&3
      for _ in $(seq 100); do
        [ "$(wc -l <stdout)" -ge "$questions" ] && break
        sleep 0.05
      done
      sleep 0.1
      kill -INT $pid
      wait $pid
      status=$?
      exec 3>&-
      rm answers
      expect 130 ""
      left_as_it_was $existing
    done
  done <<'CASES'
s.inp|2
s.inp 0|3
s.inp 1|3
s.inp 0 d.dat|4
s.inp 1 d.dat|4
CASES

  # Two runs on one name at once: one complete script, equal to one of the two, and nothing else.
  run "two runs on one name at once" ''
  printf 'large.inp 1 d.dat 200000' | "${program[@]}" >/dev/null 2>&1
  printf 'small.inp 0 d.dat 3' | "${program[@]}" >/dev/null 2>&1
  printf 'same.inp 1 d.dat 200000' | "${program[@]}" >/dev/null 2>stderr &
  printf 'same.inp 0 d.dat 3' | "${program[@]}" >/dev/null 2>>stderr &
  wait
  if cmp -s large.inp same.inp || cmp -s small.inp same.inp; then
    pass
  else
    fail "same.inp is neither script ($(stat -c %s same.inp) bytes)"
  fi
  only_files large.inp same.inp small.inp
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
