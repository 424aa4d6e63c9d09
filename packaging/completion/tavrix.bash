# bash completion for tavrix, the command-line tool of the Tavrix Analog sensor.
# Installed as share/bash-completion/completions/tavrix; from a build tree,
# `source packaging/completion/tavrix.bash`. Works with or without the
# bash-completion package loaded.
# shellcheck disable=SC2207  # COMPREPLY=($(compgen ...)) is the completion idiom

# words, cword, cur and prev of the caller, as `_init_completion -s` leaves
# them, for a shell without bash-completion: "--port=X" is one word again,
# and when it is the word being completed prev is "--port" and cur "X".
_tavrix_plain_words()
{
    words=()
    cword=0
    local i word joinNext=0
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        if ((joinNext)); then
            words[-1]+=$word
            joinNext=0
        elif [[ $word == = && ${#words[@]} -gt 0 && ${words[-1]} == --* && ${words[-1]} != *=* ]]; then
            words[-1]+=$word
            joinNext=1
        else
            words+=("$word")
        fi
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
    done
    cur=${words[cword]}
    prev=${words[cword - 1]}
    if [[ $cur == --?*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
        split=true
    fi
}

_tavrix_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
}

# The serial devices that exist; anything else (a pseudo-terminal of the
# simulator) is completed as a file. _tavrix_device_dir stands in for /dev.
_tavrix_ports()
{
    local dir=${_tavrix_device_dir:-/dev} port ports=()
    for port in "$dir"/ttyUSB* "$dir"/ttyACM* "$dir"/ttyS*; do
        [[ -e $port ]] && ports+=("$port")
    done
    COMPREPLY=($(compgen -W "${ports[*]}" -- "$cur"))
    ((${#COMPREPLY[@]})) || _tavrix_files
}

# Fills _tavrix_field_ids (two hexadecimal digits) and _tavrix_field_names
# (each name as lowercase letters and digits, a form the tool accepts) from
# `PROGRAM fields` once per session and program.
_tavrix_load_fields()
{
    local program=$1
    # A tilde the shell has not expanded yet.
    # shellcheck disable=SC2088
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    [[ ${_tavrix_fields_program-} == "$program" ]] && return
    _tavrix_field_ids=()
    _tavrix_field_names=()
    type -P "$program" >/dev/null || return
    local line id rest name
    while IFS= read -r line; do
        id=${line%% *}
        [[ $id =~ ^[0-9A-F]{2}$ ]] || continue
        rest=${line#"$id"}
        rest=${rest#"${rest%%[![:space:]]*}"}
        # The name is padded to a column: it ends at the first double blank.
        name=${rest%%  *}
        name=${name,,}
        _tavrix_field_ids+=("$id")
        _tavrix_field_names+=("${name//[^a-z0-9]/}")
    done < <("$program" fields 2>/dev/null)
    ((${#_tavrix_field_ids[@]})) && _tavrix_fields_program=$program
}

# A FIELD: hexadecimal ids as typed (1A or 0x1A, either letter case) and names.
_tavrix_fields()
{
    _tavrix_load_fields "${words[0]}"
    local prefix="" digits=$cur id name key
    if [[ $cur == 0[xX]* ]]; then
        prefix=${cur:0:2}
        digits=${cur:2}
    fi
    for id in "${_tavrix_field_ids[@]}"; do
        [[ $id == "${digits^^}"* ]] && COMPREPLY+=("$prefix$id")
    done
    [[ $prefix ]] && return
    key=${cur,,}
    key=${key//[^a-z0-9]/}
    for name in "${_tavrix_field_names[@]}"; do
        [[ $name == "$key"* ]] && COMPREPLY+=("$name")
    done
}

_tavrix()
{
    local cur prev words cword split
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        _tavrix_plain_words
    fi

    local valued=" --port --demo --log --attempts --interval --code --type --at-min --at-max "
    valued+="--function --magnet --null --span --out-null --out-span --err-low --err-high --err-other "
    # The command, its arguments and the options given before the word being
    # completed; options may stand anywhere, as the tool accepts them.
    local command="" args=() given=" " word i optionsEnded=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if ((!optionsEnded)) && [[ $word == -- ]]; then
            optionsEnded=1
        elif ((!optionsEnded)) && [[ $word == -?* && $word != -[0-9]* ]]; then
            given+="${word%%=*} "
            [[ $word != *=* && $valued == *" $word "* ]] && ((i++))
        elif [[ -z $command ]]; then
            command=$word
        else
            args+=("$word")
        fi
    done

    case $prev in
        --port) _tavrix_ports; return ;;
        --demo | --log) _tavrix_files; return ;;
        --type)
            local types="current voltage bipolar inactive"
            [[ ${args[0]-} == 1 ]] && types="current voltage bipolar"
            COMPREPLY=($(compgen -W "$types" -- "$cur"))
            return
            ;;
        --function)
            COMPREPLY=($(compgen -W "inactive position velocity velocity-no-direction" -- "$cur"))
            return
            ;;
        --magnet) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
    esac
    [[ $valued == *" $prev "* || ${split-} == true ]] && return

    if ((!optionsEnded)) && [[ $cur == -* ]]; then
        local options="--port --demo --log --attempts --no-online -v --verbose"
        case $command in
            "") options+=" -h --help --version" ;;
            online) options=${options/--no-online /} ;;
            info) options+=" --inches" ;;
            factory)
                options+=" --inches"
                [[ ${args[0]-} == set ]] && options+=" --yes --no-verify"
                ;;
            magnets)
                options+=" --watch"
                [[ $given == *" --watch "* ]] && options+=" --interval --inches"
                ;;
            output)
                options+=" --inches"
                [[ ${args[1]-} == set ]] &&
                    options+=" --function --magnet --null --span --out-null --out-span --err-low --err-high --err-other --yes --no-verify"
                ;;
            restore) options+=" --partial --verify" ;;
            factory-reset) options+=" --yes" ;;
            factory-store) options+=" --code --yes" ;;
            dac)
                case ${args[1]-} in
                    set) options+=" --type --at-min --at-max --no-verify" ;;
                    manual-setup) options+=" --yes --no-verify" ;;
                esac
                ;;
        esac
        # --port and --demo exclude each other; no option is worth giving twice.
        [[ $given == *" --port "* || $given == *" --demo "* ]] && given+="--port --demo "
        local option offered=()
        for option in $options; do
            [[ $given == *" $option "* ]] || offered+=("$option")
        done
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
        return
    fi

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "online read write save info magnets fields output backup restore factory
            factory-reset factory-store dac firmware" -- "$cur"))
        return
    fi
    local n=${#args[@]}
    case $command in
        read) _tavrix_fields ;;
        write) ((n % 2 == 0)) && _tavrix_fields ;;
        backup | restore | firmware) ((n == 0)) && _tavrix_files ;;
        output | dac)
            if ((n == 0)); then
                COMPREPLY=($(compgen -W "1 2" -- "$cur"))
            elif ((n == 1)); then
                local actions="show set"
                [[ $command == dac ]] && actions="min max manual-setup set"
                COMPREPLY=($(compgen -W "$actions" -- "$cur"))
            fi
            ;;
        # The names of factory set are those factory show prints, which needs
        # a sensor; they are not offered.
        factory) ((n == 0)) && COMPREPLY=($(compgen -W "show set" -- "$cur")) ;;
    esac
}

complete -F _tavrix tavrix
