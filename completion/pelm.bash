# bash completion for pelm and pelm-sensor                 -*- shell-script -*-
#
# Installed twice, as completions/pelm and completions/pelm-sensor, because
# bash-completion loads a file by the name of the command being completed.
# Works with plain bash too; bash-completion's helpers are used where loaded,
# for values after "=" and ":" (by-id names can hold a colon).

_pelm_commands='scan compare edge relief map ports live record export reference inspect replay-inspection history station calibrate plot collect stations'
_pelm_interactive_options='--port --simulate --log --timeout --display --graphics -h --help -V --version'

# Sets cur, prev, words and cword of the caller.
_pelm_read_words() {
    if declare -F _get_comp_words_by_ref >/dev/null; then
        _get_comp_words_by_ref -n =: cur prev words cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi
}

_pelm_reply_words() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

_pelm_reply_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
}

# The serial devices: the kernel's ttys less the virtual consoles, and the
# stable by-id links. _pelm_dev stands in for /dev where it is set.
_pelm_reply_ports() {
    local dev=${_pelm_dev:-/dev} path ports=
    for path in "$dev"/tty?* "$dev"/serial/by-id/*; do
        [[ -e $path || -L $path ]] || continue
        [[ ${path##*/} =~ ^tty[0-9]+$ ]] && continue
        ports+=$path$'\n'
    done
    _pelm_reply_words "$ports"
    if declare -F __ltrim_colon_completions >/dev/null; then
        __ltrim_colon_completions "$cur"
    fi
}

# Completes the value of option $1; fails when $1 takes no value.
_pelm_reply_value() {
    case $1 in
        --port) _pelm_reply_ports ;;
        --log | -o | --output | --replay | --calibration | --mqtt-ca | --mqtt-cert | --mqtt-key) _pelm_reply_files ;;
        --display) _pelm_reply_words $'terminal\nwindow' ;;
        --graphics) _pelm_reply_words $'auto\nsixel\nkitty\nbraille' ;;
        --scale) _pelm_reply_words $'fixed\nauto' ;;  # or a number
        --db | --recording | --plot) _pelm_reply_files ;;
        --verdict) _pelm_reply_words $'pass\nfail' ;;
        --timeout | --tolerance | --tare | --speed | -n | --frames | --levels | --pad) COMPREPLY=() ;;
        --scan | --spreads | --max-outside | --spread-floor | --angle-limit | --offset-limit) COMPREPLY=() ;;
        --reference | --part-id | --station | --since | --until) COMPREPLY=() ;;
        --mqtt | --group | --mqtt-wait | --mqtt-rate) COMPREPLY=() ;;
        --level | --weight) _pelm_reply_files ;;  # KPA=FILE: the file after the =
        *) return 1 ;;
    esac
    return 0
}

# After the files, the start of the plant's database URL, for the commands
# whose --db may name one.
_pelm_offer_database_url() {
    [[ $1 == --db && " collect stations history " == *" ${words[1]} "* ]] || return 0
    [[ -n $cur && postgresql:// == "$cur"* ]] || return 0
    COMPREPLY+=('postgresql://')
    if declare -F __ltrim_colon_completions >/dev/null; then
        __ltrim_colon_completions "$cur"
    fi
}

_pelm_command_options() {
    local source='--port --simulate'
    local help='-h --help'
    local plant='--mqtt --group --mqtt-ca --mqtt-cert --mqtt-key --pad'
    case $1 in
        scan) echo "$source --timeout --log -o --output --csv --json --calibration $help" ;;
        compare) echo "$source --timeout --log --tolerance --json $help" ;;
        edge) echo "$source --timeout --log --json $help" ;;
        relief | map) echo "-o --output $help" ;;
        ports) echo "$help" ;;
        live) echo "$source --timeout --log --replay --speed --scale --tare --calibration $plant --mqtt-rate $help" ;;
        record) echo "$source --timeout --log -n --frames -o --output --calibration $plant --mqtt-rate $help" ;;
        export) echo "--calibration -o --output $help" ;;
        reference) echo "$source --timeout --log --scan --recording --add --tolerance --spreads --max-outside --spread-floor --angle-limit --offset-limit --json -o --output --db $help" ;;
        inspect) echo "$source --timeout --log --reference --count --part-id --station --json --calibration --db $plant --mqtt-wait $help" ;;
        replay-inspection) echo "--reference --json --db $help" ;;
        history) echo "--since --until --reference --verdict --csv --json --stats --plot --db $help" ;;
        station) echo "$source --timeout --log --reference --auto --part-id --station --db --display $plant $help" ;;
        calibrate) echo "$source --timeout --log -o --output --pad --levels --frames --level --weight --scale-to-weight $help" ;;
        plot) echo "--calibration -o --output $help" ;;
        collect) echo "--mqtt --db --group --mqtt-ca --mqtt-cert --mqtt-key $help" ;;
        stations) echo "--db $help" ;;
    esac
}

_pelm() {
    local cur prev words cword
    _pelm_read_words
    COMPREPLY=()

    # The option whose value is being typed: "--opt VALUE" or "--opt=VALUE"
    # (which plain bash splits into three words).
    local option=$prev
    if [[ $cur == -*=* ]]; then
        option=${cur%%=*}
        cur=${cur#*=}
    elif [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        option=${words[cword - 2]}
    fi
    if _pelm_reply_value "$option"; then
        _pelm_offer_database_url "$option"
        return
    fi

    local command=
    if ((cword > 1)) && [[ " $_pelm_commands " == *" ${words[1]} "* ]]; then
        command=${words[1]}
    fi
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            _pelm_reply_words "${_pelm_interactive_options// /$'\n'}"
        elif ((cword == 1)); then
            _pelm_reply_words "${_pelm_commands// /$'\n'}"
        fi
        return
    fi
    if [[ $cur == -* ]]; then
        local options
        options=$(_pelm_command_options "$command")
        _pelm_reply_words "${options// /$'\n'}"
        return
    fi
    case $command in
        compare | edge | relief | map | inspect) _pelm_reply_files ;;  # frame files
        reference)
            if ((cword == 2)); then
                _pelm_reply_words $'create\nlist\nshow\nexport\nimport'
            elif [[ ${words[2]} == create || ${words[2]} == import ]] && ((cword > 2)); then
                _pelm_reply_files
            fi
            ;;
    esac
}

_pelm_sensor() {
    local cur prev words cword
    _pelm_read_words
    COMPREPLY=()
    case $prev in
        --angle | --offset | --hangup-after | --seed | --defects | --hold | --gap | --load | --gains) return ;;
        --link) _pelm_reply_files; return ;;
    esac
    if [[ $cur == -* ]]; then
        _pelm_reply_words $'--angle\n--offset\n--replay\n--fast\n--hangup-after\n--link\n--silent\n--seed\n--line\n--defects\n--hold\n--gap\n--gains\n--load\n--next-load-on-enter\n--print-truth\n-h\n--help'
        return
    fi
    # --replay takes every file up to the next option.
    local i
    for ((i = cword - 1; i > 0; i--)); do
        [[ ${words[i]} == -* ]] || continue
        [[ ${words[i]} == --replay ]] && _pelm_reply_files
        return
    done
}

complete -F _pelm pelm
complete -F _pelm_sensor pelm-sensor
