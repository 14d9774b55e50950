/*
 * Turns a shape's outline records into triangle strips once, then draws and tests those strips.
 * The reader supplies bounds, styles and records; Init walks the records twice, for fills and for
 * lines, and frees them together with the style tables. Draw and Intersection then work on the two
 * mesh lists, while IsPointInside and GetMiddlePoint need only the bounds. The meshes belong to
 * the shape and not to a placed instance, so Draw works out their colours again on each call.
 */
#include "libs/plyxplayer/ZShape.h"

#include <cmath>

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZGfxSprite.h"
#include "libs/plyxplayer/ZGradient.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "orv/Memory.h"
#include "orv/Report.h"

// The fill outline being gathered. The pen is kept apart from the stored points because it must go
// on moving when the array is full or when the closing point is left out.
struct CKD_ZShape::SFillPath {
  float xy[2 * kMaxFillPoints];
  int count = 0;
  bool edges = false;
  // The pen: where the next edge starts (the last point, or where a closed
  // path ended).
  float penX = 0, penY = 0;

  void Start(float x, float y) {
    count = 1;
    xy[0] = penX = x;
    xy[1] = penY = y;
    edges = false;
  }
  // An edge's end point: closes the path when it meets the first point.
  bool To(float x, float y) {
    penX = x;
    penY = y;
    edges = true;
    if (count > 0) {
      const float dx = x - xy[0], dy = y - xy[1];
      // The distance is squared, so the path closes within 0.01 units of its first point. The
      // closing point is not stored, as it would only repeat the first.
      if (dx * dx + dy * dy < 0.0001f) return true;
    }
    Append(x, y);
    return false;
  }
  void Append(float x, float y) {
    if (count >= kMaxFillPoints) return;  // the first 50 points are kept
    xy[2 * count] = x;
    xy[2 * count + 1] = y;
    ++count;
  }
};

namespace {

// The integer part of a fill-space value, truncated toward zero; values
// beyond any picture (and NaN) are held in range first, which keeps their
// low bits meaningless but defined.
int64_t ZShapeTrunc(double v) {
  // NaN is the one value unequal to itself. The limit of 1e15 also leaves room for the linear
  // gradient's multiplication by 255, which reaches about 2.55e17 and still fits 64 bits.
  if (!(v == v)) return 0;
  if (v > 1e15) v = 1e15;
  if (v < -1e15) v = -1e15;
  return static_cast<int64_t>(v);
}

ORV::GVector2 ZShapeMap(const ORV::GMatrix& m, float x, float y) {
  return ORV::GVector2(x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]);
}

// The style tables in force while walking the records.
struct SZStyleTables {
  // Borrowed arrays: they belong to the shape or to a style change record, so a table is valid
  // only until FreeRecords runs.
  const SKD_ZFillStyle* fills;
  uint16_t fillCount;
  const SKD_ZLineStyle* lines;
  uint16_t lineCount;

  const SKD_ZFillStyle* Fill(uint16_t index) const {
    if (index == 0) return nullptr;
    // Indices are 1-based: in a table of three, index 3 gives fills[2] and index 4 is reported.
    if (index > fillCount) {
      ORV::Report("CKD_ZShape::GetFillStyle: The index is out of range");
      return nullptr;
    }
    return &fills[index - 1];
  }
  const SKD_ZLineStyle* Line(uint16_t index) const {
    if (index == 0) return nullptr;
    if (index > lineCount) {
      ORV::Report("CKD_ZShape::GetLineStyle: The index is out of range");
      return nullptr;
    }
    return &lines[index - 1];
  }
};

}  // namespace

CKD_ZShape::CKD_ZShape(uint16_t id, CKD_ZCharacterMng* manager) : CKD_ZCharacter(id, manager) { m_iType = kCharShape; }

CKD_ZShape::~CKD_ZShape() {
  FreeMeshes();
  FreeRecords();
}

void CKD_ZShape::SetBounds(float x0, float y0, float x1, float y1) {
  m_afBounds[0] = x0;
  m_afBounds[1] = y0;
  m_afBounds[2] = x1;
  m_afBounds[3] = y1;
}

// Takes ownership of both arrays and frees the previous ones. The fill count must be the number
// allocated, since it decides how many destructors run when the table is deleted. A null array
// forces its count to 0.
void CKD_ZShape::SetStyles(SKD_ZFillStyle* fills, uint16_t fillCount, SKD_ZLineStyle* lines, uint16_t lineCount) {
  DeleteZFillStyles(m_pFills, m_uFillCount);
  DeleteZLineStyles(m_pLines);
  m_pFills = fills;
  m_uFillCount = fills ? fillCount : 0;
  m_pLines = lines;
  m_uLineCount = lines ? lineCount : 0;
}

// Ownership passes to the shape even on failure: a record that cannot be stored is deleted here,
// so the caller must not touch it after a false return.
bool CKD_ZShape::AddRecord(CKD_ZShapeRecord* record) {
  if (m_oRecords.push_back(record)) return true;
  ORV::GMemDelete(ORV::gmem, record);
  return false;
}

SKD_ZFillStyle* CKD_ZShape::GetFillStyle(uint16_t index) const {
  if (index == 0) return nullptr;
  if (!m_pFills) {
    ORV::Report("CKD_ZShape::GetFillStyle: No Fill Style defined (ask with GetNFillStyles())");
    return nullptr;
  }
  if (index > m_uFillCount) {
    ORV::Report("CKD_ZShape::GetFillStyle: The index is out of range");
    return nullptr;
  }
  return &m_pFills[index - 1];
}

SKD_ZLineStyle* CKD_ZShape::GetLineStyle(uint16_t index) const {
  if (index == 0) return nullptr;
  if (!m_pLines) {
    ORV::Report("CKD_ZShape::GetLineStyle: No Line Style defined (ask with GetNLineStyle())");
    return nullptr;
  }
  if (index > m_uLineCount) {
    ORV::Report("CKD_ZShape::GetLineStyle: The index is out of range");
    return nullptr;
  }
  return &m_pLines[index - 1];
}

void CKD_ZShape::FreeRecords() {
  for (unsigned i = 0; i < m_oRecords.size(); ++i) ORV::GMemDelete(ORV::gmem, m_oRecords[i]);
  m_oRecords.clear();
  // Replacing the tables with null is what releases the shape's own styles; tables brought by
  // style changes went with their records above.
  SetStyles(nullptr, 0, nullptr, 0);
}

void CKD_ZShape::FreeMeshes() {
  for (unsigned i = 0; i < m_oFillMeshes.size(); ++i) ORV::GMemDelete(ORV::gmem, m_oFillMeshes[i]);
  for (unsigned i = 0; i < m_oLineMeshes.size(); ++i) ORV::GMemDelete(ORV::gmem, m_oLineMeshes[i]);
  m_oFillMeshes.clear();
  m_oLineMeshes.clear();
}

void CKD_ZShape::Init() {
  // A second Init finds the meshes built and does nothing more.
  if (!m_oFillMeshes.size() && !m_oLineMeshes.size() && m_oRecords.size()) {
    // Both walks must finish before FreeRecords, because they read styles owned by the records.
    // The meshes keep colours and coordinates of their own and do not refer to the styles
    // afterwards.
    TessellateFills();
    TessellateLines();
    FreeRecords();
  }
  CKD_ZCharacter::Init();
}

void CKD_ZShape::Uninit() {
  FreeMeshes();
  CKD_ZCharacter::Uninit();
}

void CKD_ZShape::TessellateFills() {
  SZStyleTables tables{m_pFills, m_uFillCount, m_pLines, m_uLineCount};
  const SKD_ZFillStyle* fill = nullptr;
  SFillPath path;
  path.Start(0, 0);
  float curve[2 * CKD_ZCurvedEdgeRecord::kMaxPoints];
  for (unsigned r = 0; r < m_oRecords.size(); ++r) {
    const CKD_ZShapeRecord* record = m_oRecords[r];
    switch (record->GetKind()) {
      case CKD_ZShapeRecord::kStyleChange: {
        const auto* s = static_cast<const CKD_ZStyleChangeRecord*>(record);
        // The gathered path is finished before the style changes; otherwise it would be built with
        // the fill meant for the next one.
        if (path.edges) FinishFill(path, fill);
        // New tables come into force before the lookups below, because the indices in the same
        // record refer to them. A record without a fill index keeps the current fill, whose table
        // is still alive in the shape or an earlier record.
        if (s->hasNewStyles) tables = SZStyleTables{s->fills, s->fillCount, s->lines, s->lineCount};
        if (s->hasFill0)
          fill = tables.Fill(s->fill0);
        else if (s->hasFill1)
          fill = tables.Fill(s->fill1);
        path.Start(s->hasMove ? s->moveX : 0.0f, s->hasMove ? s->moveY : 0.0f);
        break;
      }
      case CKD_ZShapeRecord::kStraightEdge: {
        if (!fill) break;
        const auto* e = static_cast<const CKD_ZStraightEdgeRecord*>(record);
        // Once closed, the path is built at once and a new one starts at the pen, so further edges
        // under the same style form a separate strip.
        if (path.To(path.penX + e->dx, path.penY + e->dy)) {
          FinishFill(path, fill);
          path.Start(path.penX, path.penY);
        }
        break;
      }
      case CKD_ZShapeRecord::kCurvedEdge: {
        if (!fill) break;
        const int n = static_cast<const CKD_ZCurvedEdgeRecord*>(record)->Flatten(curve);
        // The flattened points are relative to the curve's start, so the pen is saved before To
        // moves it.
        const float x0 = path.penX, y0 = path.penY;
        for (int i = 0; i + 1 < n; ++i) {
          // Inner points go through Append and not To, so a curve that merely passes near the
          // first point does not close the path; only its end can.
          path.Append(x0 + curve[2 * i], y0 + curve[2 * i + 1]);
          path.edges = true;
        }
        if (path.To(x0 + curve[2 * n - 2], y0 + curve[2 * n - 1])) {
          FinishFill(path, fill);
          path.Start(path.penX, path.penY);
        }
        break;
      }
    }
  }
  // No style change follows the last path, so it is built here. A path that never closed is filled
  // as well.
  if (path.edges) FinishFill(path, fill);
}

void CKD_ZShape::FinishFill(SFillPath& path, const SKD_ZFillStyle* fill) {
  const int n = path.count;
  path.edges = false;
  if (!fill || n < 2) return;
  SKD_ZMesh* mesh = ORV::GMemNew<SKD_ZMesh>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!mesh || !mesh->Allocate(static_cast<uint32_t>(n))) {
    if (mesh) ORV::GMemDelete(ORV::gmem, mesh);
    ORV::Report("CKD_ZShape::Init: Unable to allocate a mesh");
    return;
  }
  // First, last, second, second last, ...: a fan of the outline as a strip.
  for (int v = 0, front = 0, back = n - 1; v < n; ++v) {
    // With five points the order is 0, 4, 1, 3, 2, giving the triangles 0-4-1, 4-1-3 and 1-3-2,
    // which cover a convex pentagon without adding a vertex.
    const int i = (v % 2 == 0) ? front++ : back--;
    const float x = path.xy[2 * i], y = path.xy[2 * i + 1];
    mesh->positions[v] = ORV::GVector2(x, y);
    uint32_t color = 0xFFFFFFFFu;
    ORV::GVector2 uv(0, 0);
    switch (fill->type) {
      case SKD_ZFillStyle::kSolid:
        color = fill->color;
        break;
      case SKD_ZFillStyle::kLinear:
      case SKD_ZFillStyle::kRadial: {
        const ORV::GVector2 g = ZShapeMap(fill->inverse, x, y);
        // A linear fill maps x from -16384..16384 to 0..255: -16384 gives 0, 0 gives 4177920 >> 15
        // = 127, and 16384 gives 255.
        int64_t ratio;
        if (fill->type == SKD_ZFillStyle::kLinear)
          ratio = ((ZShapeTrunc(g.x) + 16384) * 255) >> 15;
        else
          ratio = ZShapeTrunc(std::sqrt(double(g.x) * g.x + double(g.y) * g.y) * 255.0) >> 15;
        color = fill->gradient ? fill->gradient->GetColorAt(static_cast<uint8_t>(ratio & 0xFF)) : 0;
        break;
      }
      default:
        if (fill->IsBitmap()) uv = ZShapeMap(fill->inverse, x, y);
        break;
    }
    mesh->sourceColors[v] = mesh->colors[v] = color;
    mesh->uv[v] = uv;
  }
  // Set from the fill type and not from the sprite, so a bitmap fill that has no picture yet can
  // still receive one through SetSprite.
  mesh->pictureFill = fill->IsBitmap();
  mesh->SetSprite(fill->IsBitmap() ? fill->sprite : nullptr);
  // A mesh the list could not take has no other owner.
  if (!m_oFillMeshes.push_back(mesh)) ORV::GMemDelete(ORV::gmem, mesh);
}

// Follows the same records as TessellateFills but never closes a path: a line runs on through its
// points until the next style change or the end of the records.
void CKD_ZShape::TessellateLines() {
  SZStyleTables tables{m_pFills, m_uFillCount, m_pLines, m_uLineCount};
  const SKD_ZLineStyle* line = nullptr;
  float xy[2 * kMaxLinePoints];
  int n = 0;
  bool edges = false;
  float penX = 0, penY = 0;
  auto append = [&](float x, float y) {
    // The pen moves even when the point is dropped, so later relative edges are still measured
    // from the right place.
    penX = x;
    penY = y;
    edges = true;
    if (n >= kMaxLinePoints) return;  // points beyond the hundredth are dropped
    xy[2 * n] = x;
    xy[2 * n + 1] = y;
    ++n;
  };
  float curve[2 * CKD_ZCurvedEdgeRecord::kMaxPoints];
  for (unsigned r = 0; r < m_oRecords.size(); ++r) {
    const CKD_ZShapeRecord* record = m_oRecords[r];
    switch (record->GetKind()) {
      case CKD_ZShapeRecord::kStyleChange: {
        const auto* s = static_cast<const CKD_ZStyleChangeRecord*>(record);
        if (edges && line) Stroke(xy, n, *line);
        if (s->hasNewStyles) tables = SZStyleTables{s->fills, s->fillCount, s->lines, s->lineCount};
        if (s->hasLine) line = tables.Line(s->line);
        n = 0;
        edges = false;
        penX = s->hasMove ? s->moveX : 0.0f;
        penY = s->hasMove ? s->moveY : 0.0f;
        // The start point is stored only under a line style. Without one, the edges that follow
        // are skipped and there is nothing to stroke.
        if (line) {
          xy[0] = penX;
          xy[1] = penY;
          n = 1;
        }
        break;
      }
      case CKD_ZShapeRecord::kStraightEdge: {
        if (!line) break;
        const auto* e = static_cast<const CKD_ZStraightEdgeRecord*>(record);
        append(penX + e->dx, penY + e->dy);
        break;
      }
      case CKD_ZShapeRecord::kCurvedEdge: {
        if (!line) break;
        const int k = static_cast<const CKD_ZCurvedEdgeRecord*>(record)->Flatten(curve);
        const float x0 = penX, y0 = penY;
        for (int i = 0; i < k; ++i) append(x0 + curve[2 * i], y0 + curve[2 * i + 1]);
        break;
      }
    }
  }
  if (edges && line) Stroke(xy, n, *line);
}

// Builds two vertices for each point, one on either side of the line, so n points give a strip of
// 2n vertices. Fewer than two points make no mesh.
void CKD_ZShape::Stroke(const float* xy, int n, const SKD_ZLineStyle& line) {
  if (n < 2) return;
  SKD_ZMesh* mesh = ORV::GMemNew<SKD_ZMesh>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!mesh || !mesh->Allocate(static_cast<uint32_t>(2 * n))) {
    if (mesh) ORV::GMemDelete(ORV::gmem, mesh);
    ORV::Report("CKD_ZShape::Init: Unable to allocate a mesh");
    return;
  }
  // Unit normals of the segments (a zero-length segment keeps the last).
  auto normal = [&](int i, float* nx, float* ny) {
    // Reads point i + 1, so i must be below n - 1. A segment of (3, 4) has length 5 and the normal
    // (0.8, -0.6).
    const float dx = xy[2 * i + 2] - xy[2 * i], dy = xy[2 * i + 3] - xy[2 * i + 1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-6f) return false;
    *nx = dy / length;
    *ny = -dx / length;
    return true;
  };
  // The two sides always add up to the full width: a width of 3 puts 1 unit inside and 2 outside,
  // and a width of 1 lies wholly outside.
  const float inner = std::floor(line.width / 2.0f), outer = std::ceil(line.width / 2.0f);
  float pnx = 0, pny = -1;  // the previous segment's normal
  bool havePrevious = false;
  for (int i = 0; i < n; ++i) {
    float nx = pnx, ny = pny;
    // The bounds test comes first so that normal() is not called for the last point, where it
    // would read past the array.
    const bool haveNext = i + 1 < n && normal(i, &nx, &ny);
    if (!haveNext) {
      nx = pnx;
      ny = pny;
    }
    float mx, my;
    if (i == 0 || !havePrevious) {
      mx = nx;
      my = ny;
    } else if (i == n - 1 || !haveNext) {
      mx = pnx;
      my = pny;
    } else {
      // The miter: where the previous segment's offset line meets the
      // bisector of both normals.
      const float bx = pnx + nx, by = pny + ny;
      // Going right and then along +y, the normals are (0, -1) and (1, 0): b is (1, -1), d is 1
      // and the corner moves by (1, -1), one unit along each normal. When the line doubles back,
      // the normals cancel and d nears 0, so the previous normal is used instead of dividing.
      const float d = pnx * bx + pny * by;
      if (std::fabs(d) < 1e-6f) {
        mx = pnx;
        my = pny;
      } else {
        mx = bx / d;
        my = by / d;
      }
    }
    const float px = xy[2 * i], py = xy[2 * i + 1];
    mesh->positions[2 * i] = ORV::GVector2(px - mx * inner, py - my * inner);
    mesh->positions[2 * i + 1] = ORV::GVector2(px + mx * outer, py + my * outer);
    mesh->sourceColors[2 * i] = mesh->sourceColors[2 * i + 1] = line.color;
    mesh->colors[2 * i] = mesh->colors[2 * i + 1] = line.color;
    // Only a real segment replaces the previous normal, so a repeated point does not disturb the
    // join after it.
    if (haveNext) {
      pnx = nx;
      pny = ny;
      havePrevious = true;
    }
  }
  mesh->SetSprite(nullptr);
  if (!m_oLineMeshes.push_back(mesh)) ORV::GMemDelete(ORV::gmem, mesh);
}

void CKD_ZShape::SetSprite(SKD_ZGfxSprite* sprite) {
  // Only meshes already built are changed; a call before Init has no effect.
  for (unsigned i = 0; i < m_oFillMeshes.size(); ++i)
    if (m_oFillMeshes[i]->pictureFill) m_oFillMeshes[i]->SetSprite(sprite);
}

void CKD_ZShape::Draw(CKD_ZPlacedObj* instance, float /*dt*/) {
  CKD_Z2dManager* world = CKD_Z2dManager::GetInstance();
  ORV::CRenderDevice* device = world ? world->GetRenderDevice() : nullptr;
  if (!device || !instance) return;
  // The synchronisation hands over a world matrix still to be worked out
  // when the object or a parent moved or showed after the frame's commit;
  // the stale one is where the object stood before (or the origin).
  instance->UpdateWorldMatrix();
  instance->UpdateWorldColor();
  device->SetTransform(ORV::TRANSFORM_WORLD, instance->GetWorldMatrix());
  const bool coloured = (instance->GetFlags() & CKD_ZPlacedObj::kWorldColorNotIdentity) != 0;
  const SKD_ZColorTransform color = coloured ? instance->GetWorldColor() : SKD_ZColorTransform::Identity();
  static_assert(sizeof(ORV::GColor) == sizeof(uint32_t), "vertex colours are 32-bit words");
  // Fills are submitted before lines, so strokes come after the areas they border.
  for (int pass = 0; pass < 2; ++pass) {
    ORV::CGrowableArray<SKD_ZMesh*>& meshes = pass == 0 ? m_oFillMeshes : m_oLineMeshes;
    for (unsigned i = 0; i < meshes.size(); ++i) {
      SKD_ZMesh& mesh = *meshes[i];
      // Applied even when the transform is the identity, because instances share these meshes and
      // another one's colours could otherwise remain.
      mesh.ApplyColorTransform(color);
      if (mesh.IsInvisible() || mesh.primitiveCount == 0) continue;
      device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, mesh.texture, 0);
      device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, mesh.positions, mesh.pageUv,
                                     reinterpret_cast<const ORV::GColor*>(mesh.colors), mesh.vertexCount,
                                     mesh.primitiveCount, ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR,
                                     ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXADDRESS_CLAMP,
                                     ORV::TEXADDRESS_CLAMP);
    }
  }
  // Clears the texture state, so that later drawing does not inherit the last mesh's picture.
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
}

bool CKD_ZShape::Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                              ORV::GVector2* hit) {
  for (int pass = 0; pass < 2; ++pass) {
    const ORV::CGrowableArray<SKD_ZMesh*>& meshes = pass == 0 ? m_oFillMeshes : m_oLineMeshes;
    for (unsigned m = 0; m < meshes.size(); ++m) {
      const SKD_ZMesh& mesh = *meshes[m];
      // Tests the segments between neighbouring strip vertices, which for a fill run across the
      // shape. The search stops at the first hit in mesh order, which need not be the one nearest
      // the origin.
      for (uint32_t i = 0; i + 1 < mesh.vertexCount; ++i) {
        const ORV::GVector2 a = ZShapeMap(space, mesh.positions[i].x, mesh.positions[i].y);
        const ORV::GVector2 b = ZShapeMap(space, mesh.positions[i + 1].x, mesh.positions[i + 1].y);
        if (RaySegment(origin, direction, a, b, hit)) return true;
      }
    }
  }
  return false;
}

bool CKD_ZShape::IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point) {
  ORV::GMatrix inverse;
  // The point is taken back into shape space, so the bounds stay an upright box even under a
  // rotated matrix. A matrix without an inverse contains no point. The edges count as inside, and
  // so does an empty corner of the box.
  if (!space.GetInverse(inverse)) return false;
  const ORV::GVector2 p = ZShapeMap(inverse, point.x, point.y);
  return p.x >= m_afBounds[0] && p.x <= m_afBounds[2] && p.y >= m_afBounds[1] && p.y <= m_afBounds[3];
}

bool CKD_ZShape::GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) {
  if (middle)
    *middle = ZShapeMap(space, (m_afBounds[0] + m_afBounds[2]) * 0.5f, (m_afBounds[1] + m_afBounds[3]) * 0.5f);
  return true;
}
