// The 3D render: one at a time, made off the event thread by kicad-cli and opened in the
// system's image viewer.
#include "export/render3d.hpp"
#include "tui/app/opener.hpp"
#include "tui/app/views.hpp"

namespace tui {

// Both strings are captured by value because the task runs later on another thread. It never
// touches the model: success and failure both come back as a message.
Cmd renderCmd(const std::string& boardPath, const std::string& side) {
  return term::Task<Msg>([boardPath, side]() -> Msg {
    auto image = exporter::RenderBoard(boardPath, side);
    if (!image) return renderDoneMsg{side, {}, image.error()};
    return renderDoneMsg{side, *image, std::nullopt};
  });
}

Cmd openRender(Model& m, const std::string& side) {
  if (m.boardv.rendering) return {};
  if (!m.fromBoard()) {
    // The flash appears only when a design is loaded; with none the key does nothing.
    if (!m.sourcePath().empty()) m.flash = "no board to render — this design came from a csv";
    return {};
  }
  m.boardv.side = side;
  m.boardv.rendering = true;
  m.loading = true;
  m.status = "rendering 3D board (" + side + ")…";
  return renderCmd(m.pcbPath, side);
}

Cmd updateRenderDone(Model& m, const renderDoneMsg& msg) {
  // The flags are cleared before the error check, so a failed render does not block the next one
  // in openRender.
  m.boardv.rendering = false;
  m.loading = false;
  if (msg.err) {
    m.err = "render failed: " + msg.err->Message();
    return {};
  }
  // The path is kept even if the viewer then fails to open.
  m.boardv.img = msg.path;
  if (auto opened = openExternal(msg.path); !opened) {
    m.err = "render failed: " + opened.error().Message();
    return {};
  }
  m.flash = "opened 3D render in your viewer";
  return {};
}

}  // namespace tui
