#pragma once
// A linked GLSL program. Shader sources are written once in the subset that
// both desktop GLSL 3.30 core and GLSL ES 3.00 accept; only the version line
// (and the ES precision lines) differ and are put in front here.

#include <string>
#include <string_view>

#include <epoxy/gl.h>

namespace bt::render {

enum class GlslDialect { DESKTOP_330, ES_300 };

// The version line and defaults that go in front of every shared source.
std::string GlslPreamble(GlslDialect dialect);

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // "" or the compiler's or linker's log.
    std::string Build(GlslDialect dialect, std::string_view vertex, std::string_view fragment, std::string_view name);
    GLuint Id() const { return m_program; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(m_program, name); }
    void Use() const { glUseProgram(m_program); }

private:
    GLuint m_program = 0;
};

}  // namespace bt::render
