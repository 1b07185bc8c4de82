# Writes the bash completion of qenads-cli from the entries that options.awk read. Placeholders
# ORDNER complete folders, PFAD and DATEI files; other values are free text.

function quoted(text) { gsub(/'/, "'\\''", text); return "'" text "'" }

END {
    for (i = 1; i <= entries; i++) {
        allOptions = allOptions (allOptions == "" ? "" : " ") names[i]
        pattern = names[i]
        gsub(/ /, "|", pattern)
        if (words[i] != "")
            wordCases = wordCases "        " pattern ")\n            COMPREPLY=($(compgen -W " quoted(words[i]) " -- \"$cur\"))\n            return ;;\n"
        else if (value[i] == "ORDNER")
            folderOptions = folderOptions (folderOptions == "" ? "" : "|") pattern
        else if (value[i] == "PFAD" || value[i] == "DATEI")
            fileOptions = fileOptions (fileOptions == "" ? "" : "|") pattern
        else if (value[i] != "")
            textOptions = textOptions (textOptions == "" ? "" : "|") pattern
    }

    print "# bash completion for qenads-cli; the build makes it from the options of qenads-cli(1)."
    print ""
    print "_qenads_cli()"
    print "{"
    print "    local cur prev words cword split"
    print "    _init_completion -s || return"
    print ""
    print "    case $prev in"
    printf "%s", wordCases
    if (fileOptions != "")
        print "        " fileOptions ")\n            _filedir\n            return ;;"
    if (folderOptions != "")
        print "        " folderOptions ")\n            _filedir -d\n            return ;;"
    if (textOptions != "")
        print "        " textOptions ")\n            return ;;"
    print "    esac"
    print "    $split && return"
    print ""
    print "    # After \"--\" every word is a folder."
    print "    local i"
    print "    for ((i = 1; i < cword; i++)); do"
    print "        [[ ${words[i]} == -- ]] && { _filedir -d; return; }"
    print "    done"
    print "    if [[ $cur == -* ]]; then"
    print "        COMPREPLY=($(compgen -W " quoted(allOptions " --") " -- \"$cur\"))"
    print "        return"
    print "    fi"
    print "    _filedir -d"
    print "} &&"
    print "    complete -F _qenads_cli qenads-cli"
}
