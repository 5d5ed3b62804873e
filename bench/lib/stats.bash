# Sourced by the benchmark scripts.

# The median of one value per line of a file, the value being an awk expression over the line's fields:
# column_median FILE '$1 / $2'.
column_median() {
    awk "{ printf \"%.6f\\n\", $2 }" "$1" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2] + 0; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
