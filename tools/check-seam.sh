#!/usr/bin/env bash
# Checks the seams between the program's layers from what the build did,
# against the table of layers that CMakeLists.txt writes (build/seam/
# layers.txt: each layer's folder, what it shows, may use and links).
#
# - What each object's compiler read (ninja's record of the depfiles, or the
#   depfiles themselves), every path resolved to the file it names, so that
#   neither "../" nor "x/../" nor a macro hides a file: a file of src/ is the
#   object's own layer's, or one of a layer below it (one it links, or one
#   those link), and of a layer with an interface list, one of those headers;
#   ncurses' headers are read by a layer that may use ncurses only; a system
#   header beyond those the C++ standard library reads is read by a layer
#   whose system list takes it in.
# - What each object's code uses (nm): a symbol another layer defines is one
#   of a layer below it; no layer but its own touches a layer's state record
#   (the data of its *_state.cpp); ncurses' symbols are used by a layer that
#   may use ncurses only; and a layer without a system list calls nothing of
#   the C library beyond ISO C (a POSIX header that the C++ standard library
#   reads itself, such as unistd.h, shows in its calls, not in what it read).
#
# Prints each breach, sorted, and exits 1 when there is one; 0 otherwise.
# Usage: tools/check-seam.sh LAYERS.TXT [OBJECT_DIR=LAYER ...]
#   With OBJECT_DIR=LAYER pairs, checks the objects under each directory (of
#   the build, relative to it) as objects of LAYER, and nothing else;
#   without, every layer's own objects.
set -euo pipefail
table=$1
shift
[ -f "$table" ] || { echo "check-seam.sh: no table of layers at $table" >&2; exit 2; }

declare -A folder ncurses system interface below
layers=()
flags=()
while read -r key a b c d e f; do
  case $key in
    flags) read -r -a flags <<<"$a $b $c $d $e $f" ;;
    source) src=$a ;;
    build) build=$a ;;
    compiler) cxx=$a ;;
    ninja) ninja=$a ;;
    ncurses-headers) ncurses_headers=$a ;;
    ncurses-libraries) ncurses_libraries=$a ;;
    layer)
      layers+=("$a")
      folder[$a]=$b ncurses[$a]=$c system[$a]=$d interface[$a]=$e below[$a]=$f ;;
  esac
done <"$table"

# What to check: object directory and the layer its objects count as.
checked=()
if [ $# -eq 0 ]; then
  for layer in "${layers[@]}"; do checked+=("CMakeFiles/$layer.dir=$layer"); done
else
  checked=("$@")
fi

# Each layer's layers below it, all the way down (`under[x]`: " a b c ").
declare -A under
closure() {
  local layer=$1 link
  [ -z "${under[$layer]+set}" ] || return 0
  under[$layer]=" "
  local all=" "
  for link in ${below[$layer]//,/ }; do
    [ "$link" != - ] || continue
    closure "$link"
    all+="$link ${under[$link]# }"
  done
  under[$layer]=$all
}
for layer in "${layers[@]}"; do closure "$layer"; done

cache=$build/seam
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# fresh FILE: succeeds when FILE was made after the table.
fresh() { [ -s "$1" ] && [ "$1" -nt "$table" ]; }

# The headers a source of `includes` reads, resolved, one a line.
headers_read() {
  printf '%s\n' "$@" | "$cxx" "${flags[@]}" -std=c++20 -M -x c++ - | tr ' \\' '\n\n' | grep -v -e '^$' -e ':$' |
    xargs realpath -m | sort -u
}

# The system headers every layer may read: those of the C++ standard library
# and the ones it reads itself.
fresh "$cache/standard.headers" || headers_read '#include <bits/stdc++.h>' >"$cache/standard.headers"
# Each system list's headers, with all they read.
for layer in "${layers[@]}"; do
  list=${system[$layer]}
  case $list in
    - | ANY) continue ;;
  esac
  out=$cache/system-$list.headers
  fresh "$out" || headers_read "$(printf '#include <%s>\n' ${list//,/ })" >"$out"
done

# The functions of ISO C, from the declarations of its headers.
if ! fresh "$cache/iso-c.names"; then
  printf '#include <%s>\n' assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h locale.h \
    math.h setjmp.h signal.h stdarg.h stdio.h stdlib.h string.h tgmath.h time.h uchar.h wchar.h \
    wctype.h |
    "$cxx" -std=c11 -E -P -x c - 2>/dev/null | tr '\n' ' ' | tr ';' '\n' |
    grep -oE '^[[:space:]]*extern[^(]*[[:alnum:]_]+[[:space:]]*\(' |
    grep -oE '[[:alnum:]_]+[[:space:]]*\($' | tr -d ' (' | sort -u >"$cache/iso-c.names"
  # Its objects, the standard streams; and what a compiler calls for ISO C's
  # own (clang compares with bcmp where the code says memcmp).
  printf '%s\n' stdin stdout stderr bcmp >>"$cache/iso-c.names"
fi

# The symbols ncurses' libraries define. A library file may be a linker
# script that names the real ones.
if ! fresh "$cache/ncurses.symbols"; then
  files=()
  for lib in ${ncurses_libraries//,/ }; do
    real=$(realpath -m "$lib")
    if [ "$(head -c 4 "$real" 2>/dev/null | od -An -c | tr -d ' ')" = 177ELF ]; then
      files+=("$real")
    else
      dir=$(dirname "$real")
      for name in $(grep -oE '(-l[[:alnum:]_]+|lib[[:alnum:]_.+-]+\.so[.0-9]*)' "$real" 2>/dev/null); do
        case $name in -l*) name=lib${name#-l}.so ;; esac
        [ -e "$dir/$name" ] && files+=("$(realpath "$dir/$name")")
      done
    fi
  done
  nm -D --defined-only "${files[@]}" 2>/dev/null | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' |
    sort -u >"$cache/ncurses.symbols"
fi

# The layers for awk: "layer<TAB>folder<TAB>ncurses<TAB>system<TAB>interface<TAB>under".
for layer in "${layers[@]}"; do
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$layer" "${folder[$layer]}" "${ncurses[$layer]}" \
    "${system[$layer]}" "${interface[$layer]}" "${under[$layer]}"
done >"$work/layers"

# ---------------------------------------------------------------------------
# What the compiler read
# ---------------------------------------------------------------------------

# "DIR<TAB>LAYER" lines for awk.
pairs=$(for pair in "${checked[@]}"; do printf '%s\t%s\n' "${pair%%=*}/" "${pair#*=}"; done)

# Every object's deps as "object<TAB>source<TAB>dep", its source left out.
read_deps() {
  if [ -f "$build/build.ninja" ]; then
    "$ninja" -C "$build" -t deps 2>/dev/null |
      awk '/^[^ \t]/ { obj = $1; sub(/:$/, "", obj); source = ""; next }
           NF { if (source == "") { source = $1; next } print obj "\t" source "\t" $1 }'
  else
    # Another generator: the compiler's depfiles beside the objects.
    find "$build" -name '*.o.d' -print0 | xargs -0 -r awk '
      FNR == 1 { obj = FILENAME; sub(/\.d$/, "", obj); sub("^" ENVIRON["MO_CFG_BUILD"] "/", "", obj); source = "" }
      { for (i = 1; i <= NF; ++i) { w = $i; if (w == "\\" || w ~ /:$/) continue
                                    if (source == "") { source = w; continue } print obj "\t" source "\t" w } }'
  fi
}
export MO_CFG_BUILD=$build
read_deps | awk -F'\t' -v pairs="$pairs" '
  BEGIN { n = split(pairs, lines, "\n"); for (i = 1; i <= n; ++i) { split(lines[i], p, "\t"); dir[i] = p[1]; as[i] = p[2] } }
  { for (i = 1; i <= n; ++i) if (index($1, dir[i]) == 1) { print as[i] "\t" $1 "\t" $2 "\t" $3; break } }' >"$work/deps"
if [ $# -eq 0 ] && [ ! -s "$work/deps" ]; then
  echo "check-seam.sh: no record of what the compiler read in $build: build it first" >&2
  exit 2
fi

breaches=""
if [ -s "$work/deps" ]; then
  # Each dep resolved, from the build directory as the compiler saw it.
  cut -f3,4 "$work/deps" | tr '\t' '\n' | sort -u >"$work/named"
  (cd "$build" && xargs -d '\n' realpath -m <"$work/named") | paste "$work/named" - |
    while IFS=$'\t' read -r named real; do
      # A name the compiler wrote down for a file that is not there: it
      # took a folder's link and then "..", and the record undid the two
      # on paper, naming a file beside the link instead of the one read.
      [ -e "$real" ] || real="?$named"
      printf '%s\t%s\n' "$named" "$real"
    done >"$work/resolved"
  breaches+=$(
    awk -F'\t' -v src="$src/" -v root="$(dirname "$src")/" -v build="$(realpath -m "$build")/" -v cache="$cache" \
      -v ncurses_headers="$ncurses_headers" -v work="$work" '
    BEGIN {
      while ((getline line < (work "/resolved")) > 0) { split(line, f, "\t"); real[f[1]] = f[2] }
      n = 0
      while ((getline line < (work "/layers")) > 0) {
        split(line, f, "\t"); name = f[1]; i = ++n
        folder[name] = f[2]; nc[name] = f[3]; sys[name] = f[4]; iface[name] = f[5]; under[name] = f[6]
        order[i] = name
        # The first layer of a folder owns it (a program built of a folder
        # of a library owns none of its files).
        if (!(f[2] in owner)) owner[f[2]] = name
      }
      nlayers = n
      split(ncurses_headers, h, ",")
      for (i in h) nch[h[i]] = 1
      while ((getline line < (cache "/standard.headers")) > 0) standard[line] = 1
    }
    # The system headers a list lets in.
    function takes(list, file,   path, line) {
      if (list == "ANY") return 1
      if (list == "-") return 0
      if (!(list in loaded)) {
        loaded[list] = 1
        path = cache "/system-" list ".headers"
        while ((getline line < path) > 0) allowed[list, line] = 1
        close(path)
      }
      return (list, file) in allowed
    }
    function base(p) { sub(/.*\//, "", p); return p }
    {
      layer = $1; obj = $2; file = real[$4]
      source = real[$3]; sub(/[^\/]*$/, "", source)
      if (file ~ /^\?/) {
        print layer ": " obj " reads " substr(file, 2) ", which names no file: a path through a folder and .."
        next
      }
      if (index(file, src) == 1) {
        rel = substr(file, length(src) + 1)
        # The folder that holds it: the longest folder of a layer.
        home = ""
        for (i = 1; i <= nlayers; ++i) {
          d = folder[order[i]] "/"
          if (index(rel, d) == 1 && length(d) > length(home)) home = d
        }
        if (home == "") { print layer ": " obj " reads src/" rel ", of no layer"; next }
        o = owner[substr(home, 1, length(home) - 1)]
        if (o == layer) next
        if (index(under[layer], " " o " ") == 0) {
          print layer ": " obj " reads src/" rel ": " o " is not below " layer
          next
        }
        if (iface[o] != "-" && index("," iface[o] ",", "," substr(rel, length(home) + 1) ",") == 0)
          print layer ": " obj " reads src/" rel ": not one of the headers " o " shows"
        next
      }
      if (index(file, build) == 1) next  # made by the build: its include directories decide
      if (index(file, root) == 1) {
        # Beside the source (a probe of the tests, outside src/), or nowhere.
        dir = file; sub(/[^\/]*$/, "", dir)
        if (dir != source) print layer ": " obj " reads " substr(file, length(root) + 1) ", outside src/"
        next
      }
      if (base(file) in nch || file ~ /\/ncursesw?\//) {
        if (nc[layer] != 1) print layer ": " obj " reads " file ": ncurses is the terminal backend'"'"'s"
        next
      }
      if (file in standard) next
      if (!takes(sys[layer], file)) print layer ": " obj " reads " file ": a system header " layer " may not read"
    }' "$work/deps" | sort -u)
fi

# ---------------------------------------------------------------------------
# What the code uses
# ---------------------------------------------------------------------------

# Every layer's definitions: "symbol<TAB>layer<TAB>record" (record: 1 for the
# data of a *_state.cpp).
for layer in "${layers[@]}"; do
  dir=$build/CMakeFiles/$layer.dir
  [ -d "$dir" ] || continue
  find "$dir" -name '*.o' -print0 | xargs -0 -r nm -P -A --defined-only 2>/dev/null |
    awk -v layer="$layer" '{ obj = $1; sub(/:$/, "", obj); rec = (obj ~ /_state\.cpp\.o$/ && $3 ~ /^[BbDdRrVv]$/) ? 1 : 0
                             print $2 "\t" layer "\t" rec }'
done >"$work/defined"
# Every checked object's uses: "layer<TAB>object<TAB>symbol".
for pair in "${checked[@]}"; do
  dir=$build/${pair%%=*}
  [ -d "$dir" ] || continue
  find "$dir" -name '*.o' -print0 | xargs -0 -r nm -P -A -u 2>/dev/null |
    awk -v layer="${pair#*=}" -v build="$build/" '{ obj = $1; sub(/:$/, "", obj); if (index(obj, build) == 1) obj = substr(obj, length(build) + 1)
                                                     sym = $2; sub(/@.*/, "", sym)
                                                     print layer "\t" obj "\t" sym }'
done >"$work/used"
libc_symbols() {
  local libc
  libc=$("$cxx" -print-file-name=libc.so.6)
  [ -f "$libc" ] || libc=/lib/x86_64-linux-gnu/libc.so.6
  nm -D --defined-only "$libc" 2>/dev/null | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | sort -u
}
fresh "$cache/libc.symbols" || libc_symbols >"$cache/libc.symbols"
if [ -s "$work/used" ]; then
  breaches+=$'\n'$(
    awk -F'\t' -v cache="$cache" -v work="$work" '
    BEGIN {
      while ((getline line < (work "/layers")) > 0) {
        split(line, f, "\t"); nc[f[1]] = f[3]; sys[f[1]] = f[4]; under[f[1]] = f[6]
      }
      while ((getline line < (work "/defined")) > 0) {
        split(line, f, "\t")
        if (index(def[f[1]], " " f[2] " ") == 0) def[f[1]] = def[f[1]] " " f[2] " "
        if (f[3] == 1) record[f[1]] = f[2]
      }
      while ((getline line < (cache "/ncurses.symbols")) > 0) ncurses[line] = 1
      while ((getline line < (cache "/libc.symbols")) > 0) libc[line] = 1
      while ((getline line < (cache "/iso-c.names")) > 0) iso[line] = 1
    }
    {
      layer = $1; obj = $2; s = $3
      if (s in record && record[s] != layer) {
        print layer ": " obj " uses " s ", the state record of " record[s] " (only its own layer touches it)"
        next
      }
      if (s in def) {
        if (index(def[s], " " layer " ")) next
        split(def[s], owners, " ")
        for (i in owners) if (owners[i] != "" && index(under[layer], " " owners[i] " ")) next
        print layer ": " obj " uses " s ", of" def[s] "not below " layer
        next
      }
      if (s in ncurses) {
        if (nc[layer] != 1) print layer ": " obj " uses " s " of ncurses: the terminal backend'"'"'s"
        next
      }
      if (sys[layer] == "-" && s in libc && !(s in iso) && s !~ /^_/)
        print layer ": " obj " calls " s ", of the C library beyond ISO C, without a system list"
    }' "$work/used" | sort -u)
fi

breaches=$(grep -v '^$' <<<"$breaches" || true)
[ -z "$breaches" ] && exit 0
echo "$breaches"
exit 1
