# Wine takes its language from the C library's locale: Chinese and English
# made under a folder, where this machine may have neither. Sourced, never
# run by itself.
#
#   wine_locales FOLDER   makes zh_CN.UTF-8 and en_US.UTF-8 in FOLDER/locales
#                         and points LOCPATH there, or exits 1

wine_locales() {  # FOLDER
    local locale
    mkdir -p "$1/locales"
    for locale in zh_CN en_US; do
        localedef -i "$locale" -f UTF-8 "$1/locales/$locale.UTF-8" || exit 1
    done
    export LOCPATH="$1/locales"
}
