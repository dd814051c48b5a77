/*
 * Builds the one shader program and the four shapes the window draws with, and draws any of them
 * with a given matrix, colour and mode. The vertex functions list plain triangles on the CPU,
 * Upload copies them into GL buffers, and Draw sets the uniforms and issues the call. Constructor,
 * Draw and destructor all need the GL context to be current. If the shaders fail, error_ is set
 * and the meshes stay empty.
 */
#include "app/dustup/window/gl_meshes.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

namespace dustup::app::window {

namespace {

// Upload describes this layout to GL by its size and offsets, and the vertex shader reads the
// fields at locations 0, 1 and 2; a change here must be made in all three places.
struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
out vec2 vUv;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vNormal = mat3(uModel) * aNormal;
  vUv = aUv;
}
)";

// Mode 0 shades by the angle to a fixed light: a surface facing it gets 0.4 + 0.6 = 1.0 of its
// colour, one turned away keeps 0.4. Mode 1 is the plain colour, and any other value multiplies
// the colour by the texture.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform int uMode;
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
  if (uMode == 0) {
    vec3 light = normalize(vec3(0.4, 0.8, -0.45));
    float lambert = max(dot(normalize(vNormal), light), 0.0);
    oColor = vec4(uColor.rgb * (0.4 + 0.6 * lambert), uColor.a);
  } else if (uMode == 1) {
    oColor = uColor;
  } else {
    oColor = uColor * texture(uTexture, vUv);
  }
}
)";

// Returns 0 when compilation fails, which is never a valid shader name, so the caller can test the
// result directly.
GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint done = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
  if (!done) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The vertex array remembers the buffer and the attribute layout, so Draw has only to bind it. GL
// copies the data, so the vector may be a temporary.
Mesh Upload(const std::vector<Vertex>& vertices) {
  Mesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
  // Unbound so that later attribute calls elsewhere do not alter this mesh.
  glBindVertexArray(0);
  mesh.count = static_cast<GLsizei>(vertices.size());
  return mesh;
}

// A cube of side 1 centred on the origin. Corners are not shared between faces, since each face
// needs its own normal for flat shading: 6 faces of 6 vertices make 36.
std::vector<Vertex> CubeVertices() {
  std::vector<Vertex> v;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // Two axes across the face, so its four corners are n/2 +- a/2 +- b/2.
    const glm::vec3 a = std::abs(n.x) > 0.5f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    // For n = (1, 0, 0), a is (0, 1, 0) and b is (0, 0, 1), so the corners lie at x = 0.5 with y
    // and z at plus or minus 0.5.
    const glm::vec3 b = glm::cross(n, a);
    const glm::vec3 c = n * 0.5f;
    const glm::vec3 corners[4] = {c - a * 0.5f - b * 0.5f, c + a * 0.5f - b * 0.5f, c + a * 0.5f + b * 0.5f,
                                  c - a * 0.5f + b * 0.5f};
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back({corners[i], n, {0, 0}});
  }
  return v;
}

// A sphere of radius 1, where each point is also its own normal. Ring 0 is the top pole and the
// last ring the bottom one; the quads there collapse to a single triangle. With 10 rings and 16
// segments it has 10 * 16 * 6 = 960 vertices.
std::vector<Vertex> SphereVertices(int rings, int segments) {
  std::vector<Vertex> v;
  auto point = [&](int ring, int segment) {
    const float theta = 3.14159265f * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = 6.2831853f * static_cast<float>(segment) / static_cast<float>(segments);
    const glm::vec3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    return Vertex{p, p, {0, 0}};
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const Vertex q[4] = {point(r, s), point(r + 1, s), point(r + 1, s + 1), point(r, s + 1)};
      for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(q[i]);
    }
  }
  return v;
}

// The side wall of a cylinder of radius 1, from y = -0.5 to 0.5, without end caps. Normals point
// straight out from the axis, so the shading runs smoothly across the flat strips.
std::vector<Vertex> CylinderVertices(int segments) {
  std::vector<Vertex> v;
  for (int s = 0; s < segments; ++s) {
    const float a0 = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
    const float a1 = 6.2831853f * static_cast<float>(s + 1) / static_cast<float>(segments);
    const glm::vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    const Vertex q[4] = {{n0 + glm::vec3(0, -0.5f, 0), n0, {0, 0}},
                         {n0 + glm::vec3(0, 0.5f, 0), n0, {0, 0}},
                         {n1 + glm::vec3(0, 0.5f, 0), n1, {0, 0}},
                         {n1 + glm::vec3(0, -0.5f, 0), n1, {0, 0}}};
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(q[i]);
  }
  return v;
}

// Spans 0 to 1 from its corner rather than its centre, with uv equal to x and y, so a model matrix
// can scale it to a size and move it to a position directly.
std::vector<Vertex> QuadVertices() {
  const glm::vec3 n{0, 0, 1};
  const Vertex q[4] = {{{0, 0, 0}, n, {0, 0}}, {{1, 0, 0}, n, {1, 0}}, {{1, 1, 0}, n, {1, 1}}, {{0, 1, 0}, n, {0, 1}}};
  std::vector<Vertex> v;
  for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(q[i]);
  return v;
}

void Release(Mesh& mesh) {
  if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
  if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
  // Zeroing the names makes a second Release harmless.
  mesh = {};
}

}  // namespace

GlMeshes::GlMeshes() {
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) {
    error_ = "the shaders did not compile";
  } else {
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
      glDeleteProgram(program_);
      program_ = 0;
      error_ = "the shader program did not link";
    }
  }
  // Once linked, the program no longer needs the shader objects; GL frees an attached shader when
  // the program itself is deleted.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!program_) return;
  // Locations are fixed once the program has linked, so they are looked up once and reused by each
  // Draw.
  mvp_ = glGetUniformLocation(program_, "uMvp");
  model_ = glGetUniformLocation(program_, "uModel");
  color_ = glGetUniformLocation(program_, "uColor");
  mode_ = glGetUniformLocation(program_, "uMode");
  texture_ = glGetUniformLocation(program_, "uTexture");
  cube_ = Upload(CubeVertices());
  sphere_ = Upload(SphereVertices(10, 16));
  cylinder_ = Upload(CylinderVertices(16));
  quad_ = Upload(QuadVertices());
}

GlMeshes::~GlMeshes() {
  for (Mesh* mesh : {&cube_, &sphere_, &cylinder_, &quad_}) Release(*mesh);
  if (program_) glDeleteProgram(program_);
}

void GlMeshes::Draw(const Mesh& mesh, const glm::mat4& viewProjection, const glm::mat4& model, const glm::vec4& color,
                    Mode mode) const {
  // glUniform calls act on the program in use, so this must come first.
  glUseProgram(program_);
  // The model matrix applies first, then the view and projection; swapping the factors would
  // misplace the mesh.
  const glm::mat4 mvp = viewProjection * model;
  glUniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(model_, 1, GL_FALSE, glm::value_ptr(model));
  glUniform4fv(color_, 1, glm::value_ptr(color));
  glUniform1i(mode_, static_cast<int>(mode));
  // The sampler reads texture unit 0, so for a textured draw the caller must have its texture
  // bound there.
  glUniform1i(texture_, 0);
  glBindVertexArray(mesh.vao);
  glDrawArrays(GL_TRIANGLES, 0, mesh.count);
}

}  // namespace dustup::app::window
