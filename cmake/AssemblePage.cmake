# Writes OUTPUT: the page SHELL with its parts taken in, so that the page is
# one file and asks for nothing more.
#   <link rel="stylesheet" href="styles/x.css">
#       becomes a <style> element holding x.css (parts linked on consecutive
#       lines share one element);
#   <script type="module" src="scripts/start.js"></script>
#       becomes one <script type="module"> element holding start.js and every
#       module it imports, directly or not, each after the modules it imports
#       (the order in which the browser would run them).
# A page may also have no code at all.
# Paths are relative to the shell, so the shell also opens as it is, part by
# part, for development (served over HTTP: browsers load no module from a
# file:// address).
#
# The modules are written in a small, checked subset of the module syntax:
#   import { a, b } from './x.js';         at the start of a line, names only
#   export function a / export async function a / export class A / export const A
#                                          at the start of a line, one name each
# Anything else that imports or exports is refused, and so are an import of a
# file that does not exist, of a name that its module does not export, and a
# cycle of imports. Each module keeps a scope of its own: it runs in a
# function that is handed the exports of the modules it imports and gives back
# its own, frozen, so no module sees a name of another that it did not import.
# Variables are not exported: an importer could not assign them, and a copy
# would not follow the exporter's changes (shared state lives in one object).
cmake_minimum_required(VERSION 3.20)
file(READ ${SHELL} page)
get_filename_component(shell_dir ${SHELL} DIRECTORY)

set(IDENTIFIER "[A-Za-z_$][A-Za-z0-9_$]*")
# The one name a module's code sees besides its own and its imports: the
# exports of every module run so far, by path.
set(MODULES_TABLE "assembledModules")

function(refuse text)
  message(FATAL_ERROR "page assembly: ${text}")
endfunction()

function(read_part part out)
  file(READ ${shell_dir}/${part} text)
  foreach(close IN ITEMS "</style>" "</script>")
    string(FIND "${text}" "${close}" closes)
    if(NOT closes EQUAL -1)
      refuse("${part} holds \"${close}\", which would end its element early")
    endif()
  endforeach()
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(take_in_styles)
  set(tag_regex "<link rel=\"stylesheet\" href=\"([^\"]+)\">")
  string(REGEX MATCHALL "${tag_regex}" tags "${page}")
  foreach(tag IN LISTS tags)
    string(REGEX REPLACE "${tag_regex}" "\\1" part "${tag}")
    read_part(${part} text)
    string(REPLACE "${tag}" "<style>\n${text}</style>" page "${page}")
  endforeach()
  string(REPLACE "</style>\n<style>\n" "" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

# The path, relative to the shell, of the module that `specifier` names in `importer`.
function(resolve_import importer specifier out)
  if(NOT specifier MATCHES "^\\.\\.?/.*\\.js$")
    refuse("${importer} imports '${specifier}': only a relative path to a .js file of the page can be imported")
  endif()
  get_filename_component(from ${shell_dir}/${importer} DIRECTORY)
  get_filename_component(target ${from}/${specifier} ABSOLUTE)
  file(RELATIVE_PATH target ${shell_dir} ${target})
  if(target MATCHES "^\\.\\./")
    refuse("${importer} imports '${specifier}', which lies outside the page's sources")
  endif()
  if(NOT EXISTS ${shell_dir}/${target} OR IS_DIRECTORY ${shell_dir}/${target})
    refuse("${importer} imports '${specifier}', which does not exist (${target})")
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# Every "\n<keyword>" that starts a statement must be one of `valid`.
function(all_statements_understood module keyword valid_count)
  string(REGEX MATCHALL "\n[ \t]*${keyword}[^A-Za-z0-9_$]" found "${code}")
  list(LENGTH found found_count)
  if(NOT found_count EQUAL valid_count)
    refuse("${module}: an ${keyword} of a form the page's modules do not use (see cmake/AssemblePage.cmake)")
  endif()
endfunction()

# Replaces each import of `code` with the names it takes from its module's
# exports, after visiting (and so placing) that module first.
macro(take_imports module chain)
  set(import_regex "\n[ \t]*import[ \t\n]*{([^}]*)}[ \t\n]*from[ \t\n]*'([^'\n]*)'[ \t]*;")
  string(REGEX MATCHALL "\n[ \t]*import[ \t\n]*{[^}]*}[ \t\n]*from[ \t\n]*'[^'\n]*'[ \t]*" imports "${code}")
  list(LENGTH imports import_count)
  all_statements_understood(${module} import ${import_count})
  foreach(statement IN LISTS imports)
    string(FIND "${code}" "${statement};" at)
    if(at EQUAL -1)
      refuse("${module}: an import that does not end with ';'")
    endif()
    string(REGEX REPLACE "${import_regex}" "\\1" names "${statement};")
    string(REGEX REPLACE "${import_regex}" "\\2" specifier "${statement};")
    string(REPLACE "," ";" listed "${names}")
    set(names "")
    foreach(name IN LISTS listed)
      string(STRIP "${name}" name)
      if(NOT name STREQUAL "")
        list(APPEND names "${name}")
      endif()
    endforeach()
    if(names STREQUAL "")
      refuse("${module} imports nothing from '${specifier}'")
    endif()
    resolve_import(${module} ${specifier} target)
    visit_module(${target} "${chain}")
    get_property(exported GLOBAL PROPERTY page_module_exports_${target})
    foreach(name IN LISTS names)
      if(NOT name MATCHES "^${IDENTIFIER}$")
        refuse("${module} imports '${name}' from '${specifier}': only plain names can be imported")
      endif()
      if(NOT name IN_LIST exported)
        refuse("${module} imports ${name} from '${specifier}', which does not export it")
      endif()
    endforeach()
    list(JOIN names ", " names)
    string(REPLACE "${statement};" "\nconst { ${names} } = ${MODULES_TABLE}['${target}'];" code "${code}")
  endforeach()
endmacro()

# Strips the export keyword of each exported declaration of `code`; sets `exports`.
macro(take_exports module)
  set(export_regex "^\n[ \t]*export[ \t]+(async[ \t]+function|function|class|const)[ \t]*\\*?[ \t]*(${IDENTIFIER})([ \t]+extends[ \t]+${IDENTIFIER})?[ \t]*$")
  string(REGEX MATCHALL "\n[ \t]*export[^A-Za-z0-9_$][ \tA-Za-z0-9_$*]*" declarations "${code}")
  set(exports "")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "^\n[ \t]*export[ \t]+(let|var)[ \t]+(${IDENTIFIER})")
      refuse("${module} exports the variable ${CMAKE_MATCH_2}: export a function or a constant object instead")
    endif()
    if(NOT declaration MATCHES "${export_regex}")
      string(STRIP "${declaration}" declaration)
      refuse("${module}: '${declaration}' is not a form of export the page's modules use (see cmake/AssemblePage.cmake)")
    endif()
    if(CMAKE_MATCH_2 IN_LIST exports)
      refuse("${module} exports ${CMAKE_MATCH_2} twice")
    endif()
    list(APPEND exports ${CMAKE_MATCH_2})
  endforeach()
  list(LENGTH exports export_count)
  all_statements_understood(${module} export ${export_count})
  string(REGEX REPLACE "\n([ \t]*)export[ \t]+" "\n\\1" code "${code}")
endmacro()

# Places `module` after every module it imports. `chain` is the path of
# imports that led here, to name a cycle.
function(visit_module module chain)
  get_property(seen GLOBAL PROPERTY page_module_state_${module})
  if(seen STREQUAL "placed")
    return()
  endif()
  if(seen STREQUAL "open")
    refuse("the page's modules import each other in a cycle: ${chain} -> ${module}")
  endif()
  set_property(GLOBAL PROPERTY page_module_state_${module} open)
  if(chain STREQUAL "")
    set(chain ${module})
  else()
    set(chain "${chain} -> ${module}")
  endif()
  read_part(${module} code)
  set(code "\n${code}")
  take_exports(${module})
  set_property(GLOBAL PROPERTY page_module_exports_${module} "${exports}")
  take_imports(${module} "${chain}")
  list(JOIN exports ", " exports)
  if(NOT exports STREQUAL "")
    set(exports " ${exports} ")
  endif()
  set_property(GLOBAL PROPERTY page_module_code_${module}
    "${MODULES_TABLE}['${module}'] = (() => {${code}return Object.freeze({${exports}});\n})();\n")
  set_property(GLOBAL APPEND PROPERTY page_module_order ${module})
  set_property(GLOBAL PROPERTY page_module_state_${module} placed)
endfunction()

function(take_in_modules)
  set(entry_regex "<script type=\"module\" src=\"([^\"]+)\"></script>")
  string(REGEX MATCHALL "<script[^>]*>" scripts "${page}")
  string(REGEX MATCHALL "${entry_regex}" entries "${page}")
  list(LENGTH scripts script_count)
  list(LENGTH entries entry_count)
  if(script_count EQUAL 0)
    return()  # a page without code
  endif()
  if(NOT entry_count EQUAL 1 OR NOT script_count EQUAL 1)
    refuse("${SHELL} must load its code as one entry module (<script type=\"module\" src=\"...\"></script>) and nothing else")
  endif()
  string(REGEX REPLACE "${entry_regex}" "\\1" entry "${entries}")
  if(NOT EXISTS ${shell_dir}/${entry})
    refuse("${SHELL} loads ${entry}, which does not exist")
  endif()
  visit_module(${entry} "")
  get_property(order GLOBAL PROPERTY page_module_order)
  set(script "<script type=\"module\">\nconst ${MODULES_TABLE} = {};\n")
  foreach(module IN LISTS order)
    get_property(code GLOBAL PROPERTY page_module_code_${module})
    string(APPEND script "${code}")
  endforeach()
  string(REPLACE "${entries}" "${script}</script>" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

take_in_styles()
take_in_modules()
file(WRITE ${OUTPUT} "${page}")
