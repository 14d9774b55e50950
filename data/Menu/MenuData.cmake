# The five global text dictionaries, compiled by ztdbuild from the readable
# sources in Menu/Text, and the menu fonts rasterised by fontbuild from the
# DejaVu fonts of fonts-dejavu-core, into bin/Menu/Text and bin/Menu/Font.
set(ORV_MENU_TEXT_OUT ${CMAKE_BINARY_DIR}/bin/Menu/Text)
set(ORV_MENU_OUTPUTS "")
# A page's own dictionary: Menu/Text/Pages/<page>.txt becomes
# Menu/Text/<page>.ztd, which the page opens beside its movie.
file(GLOB ORV_MENU_PAGE_TEXTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Menu/Text/Pages/*.txt)
set(ORV_MENU_TEXTS ${ORV_MENU_PAGE_TEXTS})
foreach(dict Common CommonMenu CommonExtra CommonExtraMenu Credits)
  list(APPEND ORV_MENU_TEXTS ${CMAKE_CURRENT_SOURCE_DIR}/Menu/Text/${dict}.txt)
endforeach()
foreach(src ${ORV_MENU_TEXTS})
  get_filename_component(stem ${src} NAME_WE)
  set(out ${ORV_MENU_TEXT_OUT}/${stem}.ztd)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORV_MENU_TEXT_OUT}
    COMMAND ztdbuild ${out} ${src}
    DEPENDS ztdbuild ${src}
    COMMENT "ztdbuild ${stem}"
    VERBATIM)
  list(APPEND ORV_MENU_OUTPUTS ${out})
endforeach()

# name, source font, pixel height
set(ORV_MENU_FONTS
  "PlyxDefaultFont|DejaVuSans.ttf|20"
  "MenuText|DejaVuSans.ttf|24"
  "MenuTitle|DejaVuSans-Bold.ttf|36")
set(ORV_DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
set(ORV_MENU_FONT_OUT ${CMAKE_BINARY_DIR}/bin/Menu/Font)
if(TARGET fontbuild AND EXISTS ${ORV_DEJAVU_DIR}/DejaVuSans.ttf)
  foreach(entry ${ORV_MENU_FONTS})
    string(REPLACE "|" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 ttf)
    list(GET parts 2 height)
    set(out ${ORV_MENU_FONT_OUT}/${name}.bin)
    add_custom_command(OUTPUT ${out} ${ORV_MENU_FONT_OUT}/${name}.res ${ORV_MENU_FONT_OUT}/${name}.met
                              ${ORV_MENU_FONT_OUT}/${name}.spc
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ORV_MENU_FONT_OUT}
      COMMAND fontbuild ${ORV_DEJAVU_DIR}/${ttf} ${height} ${ORV_MENU_FONT_OUT} ${name}
      DEPENDS fontbuild ${ORV_DEJAVU_DIR}/${ttf}
      COMMENT "fontbuild ${name}"
      VERBATIM)
    list(APPEND ORV_MENU_OUTPUTS ${out})
  endforeach()
else()
  message(STATUS "Menu fonts not built: fontbuild or the DejaVu fonts are missing (scripts/deps.sh)")
endif()

# The menu pages, compiled by mwfbuild from the readable sources in
# Menu/Pages into bin/Menu (the game opens them as "Menu\<page>.mwf"), all
# in one run.
file(GLOB ORV_MENU_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Menu/Pages/*.mws)
orv_mwf_movies(ORV_MENU_PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/bin/Menu ${ORV_MENU_PAGES})
list(APPEND ORV_MENU_OUTPUTS ${ORV_MENU_PAGE_OUTPUTS})
# The menus' graphic libraries, built by gfxbuild from the picture lists in
# GfxPak/<name>.txt (one "<picture>=<source>" a line) into bin/GfxPak,
# where the pages load them by name ("Online.lib"); the running game reads
# the description's binary cache (".bml", by xml2bml).
file(GLOB ORV_GFX_LISTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/GfxPak/*.txt)
foreach(src ${ORV_GFX_LISTS})
  get_filename_component(stem ${src} NAME_WE)
  file(STRINGS ${src} pictures REGEX "^[^#].*=")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  set(out ${CMAKE_BINARY_DIR}/bin/GfxPak/${stem})
  add_custom_command(OUTPUT ${out}.lib ${out}.bin ${out}.res ${out}.bml
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/GfxPak
    COMMAND gfxbuild ${CMAKE_BINARY_DIR}/bin/GfxPak ${stem} ${pictures}
    COMMAND xml2bml -q ${out}.lib
    DEPENDS gfxbuild xml2bml ${src}
    COMMENT "gfxbuild ${stem}"
    VERBATIM)
  list(APPEND ORV_MENU_OUTPUTS ${out}.bml)
  string(APPEND ORV_GFX_LIST_ENTRIES "  <Lib name=\"${stem}\"></Lib>\n")
endforeach()
# The libraries' list, GfxPak\Common.xml: the game loads it at start-up,
# and a page that adds a library without asking for it directly (the
# carousels' logos, the riders' flags) finds it only when listed there.
set(ORV_GFX_LIST ${CMAKE_BINARY_DIR}/bin/GfxPak/Common.xml)
file(GENERATE OUTPUT ${ORV_GFX_LIST}
  CONTENT "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DictionaryList>\n${ORV_GFX_LIST_ENTRIES}</DictionaryList>\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/GfxPak/Common.bml
  COMMAND xml2bml -q ${ORV_GFX_LIST}
  DEPENDS xml2bml ${ORV_GFX_LIST} ${ORV_GFX_LISTS}
  COMMENT "xml2bml GfxPak/Common.xml"
  VERBATIM)
list(APPEND ORV_MENU_OUTPUTS ${CMAKE_BINARY_DIR}/bin/GfxPak/Common.bml)
add_custom_target(menu_data ALL DEPENDS ${ORV_MENU_OUTPUTS})
