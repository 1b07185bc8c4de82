# Reads the option entries of qenads-cli's manual page (scdoc markup, section OPTIONEN) for the
# completion writers that follow this file on awk's command line. An entry is a paragraph that
# starts with the bold option names, then the value:
#   *--json*                                  a switch
#   *--include* _MASKEN_                      a value described by a placeholder
#   *--sort* *name*|*date*|*size*             exactly one of these words
# and goes on with its description, indented by a tab. For entry i the writers get
#   names[i]    the option names, separated by blanks ("-h --help")
#   value[i]    the placeholder ("MASKEN"), "" for switches and word lists
#   words[i]    the words, separated by blanks, "" otherwise
#   summary[i]  the description's first sentence, without markup and final full stop
# and entries, the number of entries.

# The text without scdoc's markup: bold and underline go, escaped characters stay.
function plain(text)
{
    gsub(/\\\\/, "\001", text)
    gsub(/\\\*/, "\002", text)
    gsub(/\\_/, "\003", text)
    gsub(/\*/, "", text)
    text = unmark(text)
    gsub(/\001/, "\\", text)
    gsub(/\002/, "*", text)
    gsub(/\003/, "_", text)
    return text
}

# Underscores that open or close underlined text go; those inside words (snake_case) stay.
function unmark(text,    out, i, c, before, after)
{
    out = ""
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "_") {
            before = i > 1 ? substr(text, i - 1, 1) : " "
            after = i < length(text) ? substr(text, i + 1, 1) : " "
            if (before !~ /[[:alnum:]]/ || after !~ /[[:alnum:]]/)
                continue
        }
        out = out c
    }
    return out
}

function finishEntry(    text)
{
    if (!inEntry)
        return
    text = plain(description)
    if (match(text, /\. /))
        text = substr(text, 1, RSTART - 1)
    sub(/\.$/, "", text)
    summary[entries] = text
    inEntry = 0
}

/^# / {
    finishEntry()
    inOptions = ($0 == "# OPTIONEN")
    previous = ""
    next
}

inOptions && previous == "" && /^\*-[^*]+\*/ {
    entries++
    inEntry = 1
    description = ""
    line = $0
    names[entries] = ""
    while (match(line, /^\*-[^*]+\*(, )?/)) {
        option = substr(line, 2, RLENGTH - 1)
        sub(/\*(, )?$/, "", option)
        names[entries] = names[entries] (names[entries] == "" ? "" : " ") option
        line = substr(line, RLENGTH + 1)
    }
    sub(/^ +/, "", line)
    value[entries] = ""
    words[entries] = ""
    if (line ~ /^_[^_]+_$/) {
        value[entries] = substr(line, 2, length(line) - 2)
    } else if (line ~ /^\*[^*]+\*(\|\*[^*]+\*)*$/) {
        gsub(/\*/, "", line)
        gsub(/\|/, " ", line)
        words[entries] = line
    } else if (line != "") {
        printf "%s:%d: the value of %s is neither _PLACEHOLDER_ nor *word*|*word*: %s\n",
               FILENAME, FNR, names[entries], line > "/dev/stderr"
        exit 1
    }
    previous = $0
    next
}

inEntry && /^\t/ {
    text = $0
    sub(/^\t+/, "", text)
    description = description (description == "" ? "" : " ") text
    previous = $0
    next
}

{
    finishEntry()
    previous = $0
}

END { finishEntry() }
