/*
 * Compiles a vertex and a fragment shader behind the dialect's preamble and links them into one
 * program. Errors travel as strings, where an empty one means success.
 */
#include "host/render/GlProgram.h"

#include <vector>

namespace bt::render {

std::string GlslPreamble(GlslDialect dialect) {
    if (dialect == GlslDialect::ES_300) {
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    }
    return "#version 330 core\n";
}

namespace {

std::string Compile(GLenum type, const std::string& source, GLuint& out) {
    out = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(out, 1, &text, nullptr);
    glCompileShader(out);
    GLint ok = GL_FALSE;
    glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return {};
    GLint length = 0;
    glGetShaderiv(out, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, set to zero, so data() is a terminated string even when the driver
    // reports no log.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetShaderInfoLog(out, length, nullptr, log.data());
    // The stage prefix also keeps the result non-empty when the log is empty, since an empty
    // string would read as success.
    return std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
}

}  // namespace

GlProgram::~GlProgram() {
    if (m_program != 0) glDeleteProgram(m_program);
}

std::string GlProgram::Build(GlslDialect dialect, std::string_view vertex, std::string_view fragment,
                             std::string_view name) {
    const std::string pre = GlslPreamble(dialect);
    GLuint vs = 0, fs = 0;
    std::string err = Compile(GL_VERTEX_SHADER, pre + std::string(vertex), vs);
    // Skipped after a vertex error, which leaves fs at 0; the clean-up below tests for that.
    if (err.empty()) err = Compile(GL_FRAGMENT_SHADER, pre + std::string(fragment), fs);
    if (err.empty()) {
        m_program = glCreateProgram();
        glAttachShader(m_program, vs);
        glAttachShader(m_program, fs);
        glLinkProgram(m_program);
        GLint ok = GL_FALSE;
        glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            GLint length = 0;
            glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
            std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
            glGetProgramInfoLog(m_program, length, nullptr, log.data());
            err = std::string("link: ") + log.data();
        }
    }
    // Once attached, a shader is only marked for deletion here and goes away with the program.
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return err.empty() ? err : std::string(name) + ": " + err;
}

}  // namespace bt::render
