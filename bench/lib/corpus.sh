# shellcheck shell=bash
# Corpus generation of bench/run.sh (sourced; expects CORPUS, GENERATOR, ZIP_ENTRIES, FLAT_ENTRIES, SMALL_FILES,
# MIXED_MIB and CREATE_MIB to be set, and `wants OPERATION` to tell whether an operation is measured).
#
# Every file is made once, under a temporary name that is renamed when complete, so an interrupted
# run never leaves a half-made corpus behind. The contents come from a fixed seed; the peer tools that
# pack the trees see fixed modification dates, so their archives are the same from run to run too.
#
#   entries.zip      ZIP_ENTRIES small text files, written with libarchive (deflate)
#   entries-100.zip  100 of the same files: the small archive the preview is measured against
#   entries.tar.gz   SMALL_FILES small text files, written with libarchive (gzip)
#   flat.zip         FLAT_ENTRIES small text files in one folder, written with libarchive (deflate)
#   small/           the same SMALL_FILES files as a tree on disk, and small.7z packed by 7zz
#   mixed/           MIXED_MIB MiB, half compressible text and half random data, 4 KiB to 48 MiB a file,
#                    packed as mixed.zip, mixed.tar.gz, mixed.tar.xz and mixed.7z
#   create/          the first CREATE_MIB MiB of the same sequence: the sources of the creation rows

# make_file OUT COMMAND...: runs COMMAND with $PART as the output name unless OUT exists.
make_file() {
  local out=$1
  shift
  [ -e "$out" ] && return 0
  echo "  generating $(basename "$out")" >&2
  PART="$out.part"
  rm -rf "$PART"
  "$@"
  mv "$PART" "$out"
}

# tree_bytes DIR: the sum of the sizes of the files below DIR, remembered in DIR.bytes.
tree_bytes() {
  local dir=$1
  [ -e "$dir.bytes" ] || find "$dir" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }' >"$dir.bytes"
  cat "$dir.bytes"
}

make_corpus() {
  mkdir -p "$CORPUS"
  make_file "$CORPUS/entries.zip" "$GENERATOR" entries zip "$ZIP_ENTRIES" "$CORPUS/entries.zip.part"
  make_file "$CORPUS/entries-100.zip" "$GENERATOR" entries zip 100 "$CORPUS/entries-100.zip.part"
  # The preview reads nothing else: a run of its rows alone skips the rest (about 5 GB).
  [ "${OPERATIONS[*]}" = preview ] && return 0
  make_file "$CORPUS/flat.zip" "$GENERATOR" entries-flat zip "$FLAT_ENTRIES" "$CORPUS/flat.zip.part"
  make_file "$CORPUS/entries.tar.gz" "$GENERATOR" entries tar.gz "$SMALL_FILES" "$CORPUS/entries.tar.gz.part"
  make_file "$CORPUS/small" "$GENERATOR" small-tree "$SMALL_FILES" "$CORPUS/small.part"
  (cd "$CORPUS" && make_file small.7z pack 7z small)
  tree_bytes "$CORPUS/small" >/dev/null
  # Only extraction, the test, creation and deletion read the mixed data (most of the 5 GB).
  wants extract || wants test || wants create || wants delete || return 0
  make_file "$CORPUS/mixed" "$GENERATOR" mixed-tree "$MIXED_MIB" "$CORPUS/mixed.part"
  make_file "$CORPUS/create" "$GENERATOR" mixed-tree "$CREATE_MIB" "$CORPUS/create.part"
  (
    cd "$CORPUS" || exit 1
    local format
    for format in zip tar.gz tar.xz 7z; do
      make_file "mixed.$format" pack "$format" mixed
    done
  )
  tree_bytes "$CORPUS/mixed" >/dev/null
  tree_bytes "$CORPUS/create" >/dev/null
}

# pack FORMAT DIR: packs DIR (relative to the corpus folder, the current folder) into $PART with the
# fastest peer tool for the format, using every core.
pack() {
  local format=$1 dir=$2
  case $format in
  zip) 7zz a -bd -tzip -mx5 "$PART" "$dir" >/dev/null ;;
  7z) 7zz a -bd -t7z -mx5 "$PART" "$dir" >/dev/null ;;
  tar.gz) bsdtar -cf - "$dir" | gzip -6 >"$PART" ;;
  tar.xz) bsdtar -cf - "$dir" | xz -6 -T0 >"$PART" ;;
  esac
}
