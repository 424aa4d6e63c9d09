#!/usr/bin/env bash
# Drives the completion functions of tavrix and tavrix-host as bash would:
# COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT set for a typed line, the
# function called, COMPREPLY compared with what the programs accept. Every
# case runs twice: with the bash-completion package loaded and without it.
#
# Then every command and option that each program's --help lists is checked
# against what the completion offers where the help puts it, so that the
# two cannot drift apart.
#
# usage: completion_test.sh TAVRIX_PROGRAM TAVRIX_HOST_PROGRAM COMPLETION_FOLDER
# Exit status 0 all passed, 1 a case failed, 77 bash-completion is missing
# (the cases without it passed; under CI=true that is a failure).
set -u

bash_completion_script=/usr/share/bash-completion/bash_completion

if [[ ${1-} != --mode ]]; then
    [[ $# -eq 3 && -x $1 && -x $2 && -f $3/tavrix.bash ]] ||
        { echo "usage: $0 TAVRIX_PROGRAM TAVRIX_HOST_PROGRAM COMPLETION_FOLDER" >&2; exit 1; }
    status=0
    bash --norc --noprofile "$0" --mode plain "$@" || status=1
    if [[ ! -f $bash_completion_script ]]; then
        echo "bash-completion is not installed ($bash_completion_script): the cases with it did not run"
        [[ $status -eq 0 && ${CI-} != true ]] && exit 77
        exit 1
    fi
    bash --norc --noprofile "$0" --mode bash-completion "$@" || status=1
    exit $status
fi

mode=$2
tavrix_program=$(realpath "$3")
host_program=$(realpath "$4")
completion_folder=$5
if [[ $mode == bash-completion ]]; then
    source "$bash_completion_script"
    declare -F _init_completion >/dev/null || { echo "FAIL: $bash_completion_script defines no _init_completion"; exit 1; }
fi
source "$completion_folder/tavrix.bash"
source "$completion_folder/tavrix-host.bash"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/files/sub" "$scratch/dev" "$scratch/bin"
touch "$scratch/files/a.bak" "$scratch/files/b.bak" "$scratch/files/m.method"
touch "$scratch/dev/ttyUSB0" "$scratch/dev/ttyUSB1" "$scratch/dev/ttyACM0" "$scratch/dev/ttyS1" \
    "$scratch/dev/ttyXYZ" "$scratch/dev/console"
_tavrix_device_dir=$scratch/dev
ln -s "$tavrix_program" "$scratch/bin/tavrix"
PATH=$scratch/bin:$PATH
cd "$scratch/files" || exit 1

failures=0

# Completes LINE, the cursor at its end, and leaves the sorted candidates in
# `got`. Words split at blanks, and at "=" as bash splits them.
complete_line() {
    local line=$1 word part
    COMP_WORDS=()
    for word in $line; do
        if [[ $word == *=* ]]; then
            part=${word%%=*}
            [[ $part ]] && COMP_WORDS+=("$part")
            COMP_WORDS+=("=")
            [[ ${word#*=} ]] && COMP_WORDS+=("${word#*=}")
        else
            COMP_WORDS+=("$word")
        fi
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    local function
    case ${COMP_WORDS[0]} in
        *tavrix-host) function=_tavrix_host ;;
        *) function=_tavrix ;;
    esac
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
}

# expect LINE WORD... : the candidates are exactly these words.
expect() {
    local line=$1
    shift
    local want
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
    complete_line "$line"
    if [[ $got != "$want" ]]; then
        echo "FAIL [$mode] '$line'"
        echo "   expected: $want"
        echo "   got:      $got"
        failures=$((failures + 1))
    fi
}

# The catalogue's ids as the real program lists them, with an awk of its
# own: the first column of `tavrix fields`.
catalogue_ids() { "$tavrix_program" fields | awk -v p="$1" 'index($1, p) == 1 { print $1 }'; }
mapfile -t ids_from_0 < <(catalogue_ids 0)
mapfile -t ids_from_1 < <(catalogue_ids 1)
mapfile -t ids_from_4 < <(catalogue_ids 4)
((${#ids_from_0[@]} && ${#ids_from_1[@]} && ${#ids_from_4[@]})) ||
    { echo "FAIL: '$tavrix_program fields' lists no ids"; exit 1; }

globals=(--port --demo --log --attempts --no-online --verbose)
sensor_free_globals=(--log --attempts --no-online --verbose)

# The commands and their words.
expect "tavrix " online read write save info magnets fields output backup restore factory factory-reset \
    factory-store dac firmware
expect "tavrix fa" factory factory-reset factory-store
expect "tavrix --port /dev/x r" read restore
expect "tavrix output " 1 2
expect "tavrix output 2 " show set
expect "tavrix output 2 show " ""
expect "tavrix dac 1 " min max manual-setup set
expect "tavrix factory " show set
expect "tavrix save " ""

# FIELD words from the catalogue, as the tool accepts them.
expect "tavrix read 0" "${ids_from_0[@]}"
expect "tavrix read 1A 0" "${ids_from_0[@]}"
expect "tavrix read 0x1" "${ids_from_1[@]/#/0x}"
expect "tavrix read 0X4" "${ids_from_4[@]/#/0X}"
expect "tavrix read 1a" 1A
expect "tavrix read measuring" measuringlength
expect "tavrix read Serial" serialnumber
expect "tavrix read magnet" magnet1position magnet2position
expect "tavrix write 1A " ""
expect "tavrix write 1A 5 4" "${ids_from_4[@]}"
expect "tavrix --no-online write 1A -5 4" "${ids_from_4[@]}"
expect "tavrix --port /dev/x read 0" "${ids_from_0[@]}"
expect "tavrix --port=/dev/x read 0" "${ids_from_0[@]}"
expect "tavrix --attempts 3 -v read 0" "${ids_from_0[@]}"
expect "tavrix read zz" ""

# Serial ports: those that exist, in the device folder.
expect "tavrix --port $scratch/dev/tty" "$scratch/dev/ttyACM0" "$scratch/dev/ttyS1" "$scratch/dev/ttyUSB0" \
    "$scratch/dev/ttyUSB1"
expect "tavrix info --port=$scratch/dev/ttyU" "$scratch/dev/ttyUSB0" "$scratch/dev/ttyUSB1"

# Files where a file is expected, nothing after the one FILE.
expect "tavrix restore " a.bak b.bak m.method sub
expect "tavrix backup a" a.bak
expect "tavrix firmware m" m.method
expect "tavrix --demo b" b.bak
expect "tavrix --log=b" b.bak
expect "tavrix restore a.bak " ""

# Options and their values.
expect "tavrix output 1 set --" "${globals[@]}" --inches --function --magnet --null --span --out-null --out-span \
    --err-low --err-high --err-other --yes --no-verify
expect "tavrix output 1 set --function position --null 5 --" "${globals[@]}" --inches --magnet --span --out-null \
    --out-span --err-low --err-high --err-other --yes --no-verify
expect "tavrix output 1 show --" "${globals[@]}" --inches
expect "tavrix output 1 set --function " inactive position velocity velocity-no-direction
expect "tavrix output 1 set --magnet " 1 2
expect "tavrix dac 2 set --type " current voltage bipolar inactive
expect "tavrix dac 1 set --type " current voltage bipolar
expect "tavrix dac 2 set --type=b" bipolar
expect "tavrix dac 2 set --" "${globals[@]}" --type --at-min --at-max --no-verify
expect "tavrix dac 2 manual-setup --" "${globals[@]}" --yes --no-verify
expect "tavrix dac 2 max --" "${globals[@]}"
expect "tavrix factory set --" "${globals[@]}" --inches --yes --no-verify
expect "tavrix factory show --" "${globals[@]}" --inches
expect "tavrix dac 2 set --at-min " ""
expect "tavrix --" "${globals[@]}" --help --version
expect "tavrix --port COM1 --" "${sensor_free_globals[@]}" --help --version
expect "tavrix --demo x.demo info --" "${sensor_free_globals[@]}" --inches
expect "tavrix online --" --port --demo --log --attempts --verbose
expect "tavrix restore x.bak --" "${globals[@]}" --partial --verify
expect "tavrix magnets --" "${globals[@]}" --watch
expect "tavrix magnets --watch --" "${globals[@]}" --interval --inches
expect "tavrix factory-store --" "${globals[@]}" --code --yes
expect "tavrix factory-reset --" "${globals[@]}" --yes
expect "tavrix -" -v -h "${globals[@]}" --help --version

# The field list comes from the program once; later completions keep it.
saved_path=$PATH
PATH=/usr/bin:/bin
if type -P tavrix >/dev/null; then
    echo "FAIL: a tavrix on /usr/bin or /bin hides whether the field list is kept"
    failures=$((failures + 1))
fi
expect "tavrix read 4" "${ids_from_4[@]}"
unset _tavrix_fields_program
expect "tavrix read 4" ""
expect "$tavrix_program read 4" "${ids_from_4[@]}"
PATH=$saved_path

# tavrix-host
expect "tavrix-host " list run edit station db history yield serve help
expect "tavrix-host -" -h --help --version
expect "tavrix-host run " a.bak b.bak m.method sub
expect "tavrix-host run m" m.method
expect "tavrix-host run m.method " ""
expect "tavrix-host run m.method --" --report --specimens --serial --brick
expect "tavrix-host run m.method --specimens 3 --" --report --serial --brick
expect "tavrix-host run m.method --serial " ""
expect "tavrix-host run m.method --serial SN-1 --" --report --specimens --brick
expect "tavrix-host run m.method --report " a.bak b.bak m.method sub
expect "tavrix-host run m.method --specimens " ""
expect "tavrix-host run --brick a.bak m" m.method
expect "tavrix-host edit m.method --" --brick
expect "tavrix-host st" station
expect "tavrix-host station " a.bak b.bak m.method sub
expect "tavrix-host station m.method --" --reports --brick
expect "tavrix-host station m.method --reports " sub
expect "tavrix-host station m.method --reports sub --" --brick
expect "tavrix-host station --brick a.bak m" m.method
expect "tavrix-host list " a.bak b.bak m.method sub
expect "tavrix-host db " init upgrade flush
expect "tavrix-host db upgrade " ""
expect "tavrix-host history " ""
expect "tavrix-host history 123456 --" --json
expect "tavrix-host yield --" --since --station --method --json
expect "tavrix-host yield --since 2024-05-01 --json --" --station --method
expect "tavrix-host yield --station " ""
expect "tavrix-host serve --" --listen --token-file
expect "tavrix-host serve --listen 0.0.0.0:8080 --" --token-file
expect "tavrix-host serve --listen " ""
expect "tavrix-host db init " a.bak b.bak m.method sub
expect "tavrix-host db init x.db --" --schema --force
expect "tavrix-host db init x.db --schema " a.bak b.bak m.method sub
expect "tavrix-host db init x.db " ""

# What each program's --help lists, one form a line after a tag: "C" for a
# form of the usage lines (split at " | ") or the left column of the
# Commands section ("run METHOD [--report FILE]", "dac N min"), "O" for the
# left column of an options section ("--null X", "-h"); left columns are
# split at ", ".
help_forms() {
    "$1" --help | awk '
        /^Usage: / || /^  or: / {
            sub(/^(Usage:|  or:) +[^ ]+ */, "")
            n = split($0, parts, / [|] /)
            for (i = 1; i <= n; i++) print "C\t" parts[i]
            next
        }
        /^[^ ].*:$/ { tag = $0 == "Commands:" ? "C" : $0 ~ /[Oo]ption/ ? "O" : ""; next }
        /^[^ ]/ { tag = "" }
        tag != "" && /^  [a-z-]/ {
            column = substr($0, 3)
            if (index(column, "  ")) column = substr(column, 1, index(column, "  ") - 1)
            n = split(column, parts, /, /)
            for (i = 1; i <= n; i++) print tag "\t" parts[i]
        }'
}

offered_anywhere=" "

# offered LINE WORD FORM PROGRAM: completing LINE offers WORD, which the
# form FORM of PROGRAM's --help shows there.
offered() {
    complete_line "$1"
    offered_anywhere+="$got"
    if [[ " $got" != *" $2 "* ]]; then
        echo "FAIL [$mode] '$4 --help' lists '$2' (in '$3'), but completing '$1' does not offer it"
        failures=$((failures + 1))
    fi
}

# Types a form word by word: each command word where it stands, each option
# after what comes before it; a placeholder is typed as a sample value (N,
# an output or DAC number, as 1). A form that starts with an option holds
# options given before any command.
check_form() {
    local name=$1 form=$2 line=$1 token word tokens
    read -ra tokens <<<"$form"
    if [[ ${tokens[0]#[} == -* ]]; then
        for token in "${tokens[@]}"; do
            word=${token//[][]/}
            [[ $word == -* ]] && offered "$name -" "$word" "$form" "$name"
        done
        return
    fi
    for token in "${tokens[@]}"; do
        word=${token//[][]/}
        if [[ $word == -* ]]; then
            offered "$line -" "$word" "$form" "$name"
        elif [[ $word =~ ^[a-z][a-z0-9-]*$ ]]; then
            offered "$line " "$word" "$form" "$name"
        elif [[ $word == N ]]; then
            word=1
        else
            word=x
        fi
        line+=" $word"
    done
    # What is offered after the whole form counts for the options that the
    # help lists apart from it ("output N set OPTIONS").
    complete_line "$line -"
    offered_anywhere+="$got"
}

check_help() {
    local name=$1 program=$2 tag form commands=0 options=()
    offered_anywhere=" "
    while IFS=$'\t' read -r tag form; do
        if [[ $tag == C ]]; then
            check_form "$name" "$form"
            [[ $form == [a-z]* ]] && commands=$((commands + 1))
        else
            options+=("$form")
        fi
    done < <(help_forms "$program")
    if ((commands == 0 || ${#options[@]} == 0)); then
        echo "FAIL [$mode] '$program --help' lists no commands or no options"
        failures=$((failures + 1))
    fi
    # Options the help lists apart from a command's form (those of the
    # program, and those of "output N set" whose form says OPTIONS) must be
    # offered somewhere.
    complete_line "$name -"
    offered_anywhere+="$got"
    for form in "${options[@]}"; do
        if [[ $offered_anywhere != *" ${form%% *} "* ]]; then
            echo "FAIL [$mode] '$name --help' lists '${form%% *}' (as '$form'), but no completion offers it"
            failures=$((failures + 1))
        fi
    done
}

check_help tavrix "$tavrix_program"
check_help tavrix-host "$host_program"

if ((failures)); then
    echo "$failures case(s) failed with mode $mode"
    exit 1
fi
echo "all cases passed with mode $mode"
