# Writes the zsh completion of qenads-cli from the entries that options.awk read. Placeholders
# ORDNER complete folders, PFAD and DATEI files; other values are free text.

# One word of the _arguments call, single-quoted for the shell.
function quoted(text) { gsub(/'/, "'\\''", text); return "'" text "'" }

# The description in brackets, with the characters that _arguments would read as syntax escaped.
function described(text)
{
    gsub(/\\/, "\\\\", text)
    gsub(/\[/, "\\[", text)
    gsub(/\]/, "\\]", text)
    gsub(/:/, "\\:", text)
    return "[" text "]"
}

END {
    print "#compdef qenads-cli"
    print "# zsh completion for qenads-cli; the build makes it from the options of qenads-cli(1)."
    print ""
    print "_arguments -s -S \\"
    for (i = 1; i <= entries; i++) {
        count = split(names[i], optionNames, " ")
        if (words[i] != "") {
            message = optionNames[count]
            sub(/^-+/, "", message)
            action = ":" message ":(" words[i] ")"
        }
        else if (value[i] == "ORDNER")
            action = ":" tolower(value[i]) ":_files -/"
        else if (value[i] == "PFAD" || value[i] == "DATEI")
            action = ":" tolower(value[i]) ":_files"
        else if (value[i] != "")
            action = ":" tolower(value[i]) ": "
        else
            action = ""
        takesValue = action != ""
        for (n = 1; n <= count; n++) {
            # "--name=" takes the value in the same word after "=" or as the next word.
            name = optionNames[n] (takesValue && optionNames[n] ~ /^--/ ? "=" : "")
            print "    " quoted(name described(summary[i]) action) " \\"
        }
    }
    print "    '*:ordner:_files -/'"
}
