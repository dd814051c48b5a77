#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>

namespace dustup::app::window {

// A vertex array on the graphics card: positions, normals and texture coordinates.
struct Mesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLsizei count = 0;
};

// The shapes everything on screen is drawn with, and the one shader program that lights
// the 3D shapes, fills the flat ones and tints the text's textures.
class GlMeshes {
 public:
  enum class Mode { Lit = 0, Flat = 1, Textured = 2 };

  GlMeshes();
  ~GlMeshes();
  GlMeshes(const GlMeshes&) = delete;
  GlMeshes& operator=(const GlMeshes&) = delete;

  // False when the shaders did not compile or link; `error` says why.
  bool ok() const { return program_ != 0; }
  const char* error() const { return error_; }

  const Mesh& cube() const { return cube_; }          // unit cube centred on the origin
  const Mesh& sphere() const { return sphere_; }      // radius 1
  const Mesh& cylinder() const { return cylinder_; }  // radius 1, height 1 along y, centred
  const Mesh& quad() const { return quad_; }          // 0..1 in x and y, facing +z

  void Draw(const Mesh& mesh, const glm::mat4& viewProjection, const glm::mat4& model, const glm::vec4& color,
            Mode mode) const;

 private:
  GLuint program_ = 0;
  GLint mvp_ = -1, model_ = -1, color_ = -1, mode_ = -1, texture_ = -1;
  const char* error_ = "";
  Mesh cube_, sphere_, cylinder_, quad_;
};

}  // namespace dustup::app::window
