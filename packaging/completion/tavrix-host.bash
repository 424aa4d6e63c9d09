# bash completion for tavrix-host, the test host of the Tavrix Analog brick.
# Installed as share/bash-completion/completions/tavrix-host; from a build
# tree, `source packaging/completion/tavrix-host.bash`. Works with or without the
# bash-completion package loaded.
# shellcheck disable=SC2207  # COMPREPLY=($(compgen ...)) is the completion idiom

# File names, or with -d folder names only.
_tavrix_host_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir "$@"
    else
        local IFS=$'\n' kind=-f
        [[ ${1-} == -d ]] && kind=-d
        COMPREPLY=($(compgen "$kind" -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
}

_tavrix_host()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        # The program takes no --name=value forms, so the words stand as split.
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi

    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-h --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "list run edit station db history yield serve help" -- "$cur"))
        fi
        return
    fi

    case $prev in
        --report | --brick | --schema | --token-file) _tavrix_host_files; return ;;
        --reports) _tavrix_host_files -d; return ;;
        --specimens | --serial | --since | --station | --method | --listen) return ;;
    esac

    # The command's arguments that are not options, and the options given.
    local command=${words[1]} args=() given=" " i
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
            --report | --reports | --brick | --schema | --specimens | --serial | --since | --station | --method | \
                --listen | --token-file)
                given+="${words[i]} "
                ((i++))
                ;;
            -*) given+="${words[i]} " ;;
            *) args+=("${words[i]}") ;;
        esac
    done

    local options="" fileAt=0
    case $command in
        list) ;;
        run) options="--report --specimens --serial --brick" ;;
        edit) options="--brick" ;;
        station) options="--reports --brick" ;;
        db)
            if ((${#args[@]} == 0)); then
                [[ $cur == -* ]] || COMPREPLY=($(compgen -W "init upgrade flush" -- "$cur"))
                return
            fi
            [[ ${args[0]} == init ]] || return
            options="--schema --force"
            fileAt=1
            ;;
        # A serial number or nothing to complete but the options.
        history) options="--json" fileAt=-1 ;;
        yield) options="--since --station --method --json" fileAt=-1 ;;
        serve) options="--listen --token-file" fileAt=-1 ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        local option offered=()
        for option in $options; do
            [[ $given == *" $option "* ]] || offered+=("$option")
        done
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
    elif ((${#args[@]} == fileAt)); then
        # list: the brick; run, edit and station: the method file; db init: the database.
        _tavrix_host_files
    fi
}

complete -F _tavrix_host tavrix-host
