// Shader sources and their compilation for the ES 2.0 renderer.
#include "render/gles2/Gles2Program.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

// Per vertex, in eye space, as OpenGL 1.1 lights with a viewer at infinity
// and one-sided lighting: the constant part of the colour (emission, the
// scene's and every light's ambient term, all times the material) comes
// ready from the CPU; each light adds its diffuse term and, facing it, its
// specular term; the sum carries the colour's alpha. Colours reach the
// rasteriser clamped to [0, 1], lit or not.
const char* const VERTEX_SOURCE = R"(
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aTexCoord;
uniform mat4 uModelView;
uniform mat4 uProjection;
varying vec4 vColour;
#if TEXTURE_MODE > 0
uniform mat4 uTextureMatrix;
varying vec4 vTexCoord;
#endif
#if LIGHTS < 0
uniform vec4 uColour;
#else
uniform vec4 uConstantColour;
#endif
#if LIGHTS > 0
uniform mat3 uNormalMatrix;
uniform vec4 uLightPosition[LIGHTS];
uniform vec3 uLightDiffuse[LIGHTS];
uniform vec3 uLightSpecular[LIGHTS];
uniform float uShininess;
#endif

void main() {
    vec4 eye = uModelView * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
#if TEXTURE_MODE > 0
    // (s, t, 0, 1) through the texture matrix, as OpenGL 1.1 does; the
    // fragments divide by q.
    vTexCoord = uTextureMatrix * vec4(aTexCoord, 0.0, 1.0);
#endif
#if LIGHTS < 0
    vColour = clamp(uColour, 0.0, 1.0);
#else
    vec3 sum = uConstantColour.rgb;
#if LIGHTS > 0
    vec3 n = normalize(uNormalMatrix * aNormal);
    for (int i = 0; i < LIGHTS; ++i) {
        vec4 p = uLightPosition[i];
        vec3 l = normalize(p.w == 0.0 ? p.xyz : p.xyz / p.w - eye.xyz / eye.w);
        float diffuse = dot(n, l);
        if (diffuse > 0.0) {
            sum += diffuse * uLightDiffuse[i];
            float facing = dot(n, normalize(l + vec3(0.0, 0.0, 1.0)));
            if (facing > 0.0) sum += pow(facing, uShininess) * uLightSpecular[i];
        }
    }
#endif
    vColour = clamp(vec4(sum, uConstantColour.a), 0.0, 1.0);
#endif
}
)";

// The texture unit, then the alpha test.
const char* const FRAGMENT_SOURCE = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 vColour;
#if TEXTURE_MODE > 0
varying vec4 vTexCoord;
uniform sampler2D uTexture;
#endif
#if ALPHA_TEST
uniform float uAlphaRef;
#endif

void main() {
#if TEXTURE_MODE == 1
    vec4 colour = vColour * texture2DProj(uTexture, vTexCoord);
#elif TEXTURE_MODE == 2
    vec4 colour = texture2DProj(uTexture, vTexCoord);
#else
    vec4 colour = vColour;
#endif
#if ALPHA_TEST
    if (colour.a < uAlphaRef) discard;
#endif
    gl_FragColor = colour;
}
)";

// A shader's or program's log, as long as the driver made it.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 1) return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (program) {
        glGetProgramInfoLog(object, length, &written, log.data());
    } else {
        glGetShaderInfoLog(object, length, &written, log.data());
    }
    log.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    return log;
}

// Logs `headline` ("Error: ...") with the whole of `log` after it: a log
// line too long for one log message goes on in the next ones.
void logFailure(const std::string& headline, const std::string& log) {
    constexpr size_t PIECE = 200;  // well within a log message
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        for (size_t at = start; at < end; at += PIECE) {
            pieces.push_back(log.substr(at, std::min(PIECE, end - at)));
        }
        start = end + 1;
    }
    if (pieces.empty()) pieces.push_back("(the driver gave no log)");
    logMessage("%s: %s \n", headline.c_str(), pieces[0].c_str());
    for (size_t i = 1; i < pieces.size(); ++i) logMessage("  %s\n", pieces[i].c_str());
}

GLuint compile(GLenum kind, const char* defines, const char* source) {
    const GLuint shader = glCreateShader(kind);
    const char* parts[2] = {defines, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        logFailure(kind == GL_VERTEX_SHADER ? "Error: Can't compile the vertex shader"
                                            : "Error: Can't compile the fragment shader",
                   infoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

int programIndex(ProgramVariant v) {
    return ((v.lights + 1) * 3 + v.textureMode) * 2 + (v.alphaTest ? 1 : 0);
}

ShaderProgram gles2BuildProgram(ProgramVariant variant) {
    ShaderProgram built;
    char defines[96];
    std::snprintf(defines, sizeof defines,
                  "#define LIGHTS %d\n#define TEXTURE_MODE %d\n#define ALPHA_TEST %d\n",
                  variant.lights, variant.textureMode, variant.alphaTest ? 1 : 0);
    const GLuint vertex = compile(GL_VERTEX_SHADER, defines, VERTEX_SOURCE);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, defines, FRAGMENT_SOURCE);
    if (vertex == 0 || fragment == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return built;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, ATTRIB_POSITION, "aPosition");
    glBindAttribLocation(program, ATTRIB_NORMAL, "aNormal");
    glBindAttribLocation(program, ATTRIB_TEXCOORD, "aTexCoord");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        logFailure("Error: Can't link the shader program", infoLog(program, true));
        glDeleteProgram(program);
        return built;
    }
    auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    built.id = program;
    built.modelView = at("uModelView");
    built.projection = at("uProjection");
    built.normalMatrix = at("uNormalMatrix");
    built.colour = at("uColour");
    built.constantColour = at("uConstantColour");
    built.lightPosition = at("uLightPosition");
    built.lightDiffuse = at("uLightDiffuse");
    built.lightSpecular = at("uLightSpecular");
    built.shininess = at("uShininess");
    built.texture = at("uTexture");
    built.textureMatrix = at("uTextureMatrix");
    built.alphaRef = at("uAlphaRef");
    // The sampler reads texture unit 0, the only one the renderer uses.
    glUseProgram(program);
    glUniform1i(built.texture, 0);
    return built;
}
