// Shader sources and their compilation for the ES 2.0 renderer.
#include "render/Gles2Program.h"

#include <GLES2/gl2.h>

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
uniform mat3 uNormalMatrix;
uniform bool uLighting;
uniform vec4 uColour;
uniform vec4 uConstantColour;
uniform int uLightCount;
uniform vec4 uLightPosition[8];
uniform vec3 uLightDiffuse[8];
uniform vec3 uLightSpecular[8];
uniform float uShininess;
varying vec4 vColour;
varying vec2 vTexCoord;

void main() {
    vec4 eye = uModelView * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
    vTexCoord = aTexCoord;
    if (!uLighting) {
        vColour = clamp(uColour, 0.0, 1.0);
        return;
    }
    vec3 n = normalize(uNormalMatrix * aNormal);
    vec3 sum = uConstantColour.rgb;
    for (int i = 0; i < 8; ++i) {
        if (i >= uLightCount) break;
        vec4 p = uLightPosition[i];
        vec3 toLight = p.w == 0.0 ? p.xyz : p.xyz / p.w - eye.xyz / eye.w;
        vec3 l = normalize(toLight);
        float diffuse = dot(n, l);
        if (diffuse > 0.0) {
            sum += diffuse * uLightDiffuse[i];
            float facing = dot(n, normalize(l + vec3(0.0, 0.0, 1.0)));
            if (facing > 0.0) sum += pow(facing, uShininess) * uLightSpecular[i];
        }
    }
    vColour = clamp(vec4(sum, uConstantColour.a), 0.0, 1.0);
}
)";

// The texture unit, then the alpha test.
const char* const FRAGMENT_SOURCE = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
uniform int uTextureMode;
uniform float uAlphaRef;
varying vec4 vColour;
varying vec2 vTexCoord;

void main() {
    vec4 colour = vColour;
    if (uTextureMode == 1) {
        colour *= texture2D(uTexture, vTexCoord);
    } else if (uTextureMode == 2) {
        colour = texture2D(uTexture, vTexCoord);
    }
    if (colour.a < uAlphaRef) discard;
    gl_FragColor = colour;
}
)";

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char message[512] = "";
        glGetShaderInfoLog(shader, sizeof message, nullptr, message);
        logMessage("Error: Can't compile the %s shader: %s \n",
                   kind == GL_VERTEX_SHADER ? "vertex" : "fragment", message);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

uint32_t gles2BuildProgram() {
    const GLuint vertex = compile(GL_VERTEX_SHADER, VERTEX_SOURCE);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, FRAGMENT_SOURCE);
    if (vertex == 0 || fragment == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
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
        char message[512] = "";
        glGetProgramInfoLog(program, sizeof message, nullptr, message);
        logMessage("Error: Can't link the shader program: %s \n", message);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
