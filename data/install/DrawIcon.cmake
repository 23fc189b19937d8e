# Draws the program's icon as SVG: a city block seen from above (four blocks
# round a crossing), the player in the middle and zombies closing in along
# the streets. Run at build time:
#   cmake -DOUT=<file.svg> -P DrawIcon.cmake
if(NOT OUT)
  message(FATAL_ERROR "DrawIcon.cmake: pass -DOUT=<file.svg>")
endif()

set(size 256)
set(svg "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
string(APPEND svg "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"${size}\" height=\"${size}\" viewBox=\"0 0 ${size} ${size}\">\n")
string(APPEND svg "  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"36\" fill=\"#1d2530\"/>\n")
# Streets: the ground between the blocks.
string(APPEND svg "  <rect x=\"24\" y=\"24\" width=\"208\" height=\"208\" rx=\"16\" fill=\"#3a4450\"/>\n")
# Four blocks, each with a roof grid of buildings.
foreach(bx 0 1)
  foreach(by 0 1)
    math(EXPR x "36 + ${bx} * 112")
    math(EXPR y "36 + ${by} * 112")
    string(APPEND svg "  <rect x=\"${x}\" y=\"${y}\" width=\"72\" height=\"72\" rx=\"6\" fill=\"#6b7785\"/>\n")
    foreach(i 0 1)
      foreach(j 0 1)
        math(EXPR rx "${x} + 8 + ${i} * 30")
        math(EXPR ry "${y} + 8 + ${j} * 30")
        math(EXPR shade "(${bx} + ${by} + ${i} + ${j}) % 2")
        if(shade)
          set(roof "#8d99a6")
        else()
          set(roof "#a7b2bd")
        endif()
        string(APPEND svg "  <rect x=\"${rx}\" y=\"${ry}\" width=\"26\" height=\"26\" rx=\"3\" fill=\"${roof}\"/>\n")
      endforeach()
    endforeach()
  endforeach()
endforeach()
# Zombies on the four streets, coming in.
foreach(z "128 44" "212 128" "128 212" "44 128" "128 70" "186 128")
  separate_arguments(p UNIX_COMMAND "${z}")
  list(GET p 0 zx)
  list(GET p 1 zy)
  string(APPEND svg "  <circle cx=\"${zx}\" cy=\"${zy}\" r=\"9\" fill=\"#6fcf3f\" stroke=\"#2f5a1a\" stroke-width=\"3\"/>\n")
endforeach()
# The player at the crossing, firing up the street.
string(APPEND svg "  <line x1=\"128\" y1=\"116\" x2=\"128\" y2=\"84\" stroke=\"#ffd23f\" stroke-width=\"5\" stroke-linecap=\"round\"/>\n")
string(APPEND svg "  <circle cx=\"128\" cy=\"128\" r=\"13\" fill=\"#f0f4f8\" stroke=\"#c0392b\" stroke-width=\"4\"/>\n")
string(APPEND svg "</svg>\n")
file(WRITE ${OUT} "${svg}")
