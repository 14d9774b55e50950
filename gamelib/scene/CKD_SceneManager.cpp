/*
 * Reads an XML scene file into trees of static and animated objects and later dresses a world with
 * them. Load walks the document, and ReadModel fills one object per model and recurses for nested
 * ones; no world is touched until the attach and place calls. AddToWorld attaches everything
 * first, since placing needs the bound world objects, then places animated before static ones,
 * because the animated pass resets the random placer that both draw from. The manager owns the
 * top-level objects, and these own their children.
 */
#include "gamelib/scene/CKD_SceneManager.h"

#include <cstdio>

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/scene/CKD_RandomObjectPlacer.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/CKD_SceneStaticObject.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlStrings.h"
#include "orv/Report.h"

namespace {

constexpr size_t kSceneText = 256;  // 255 characters and the terminator

// The first child's text, narrowed; false when the element has none.
bool SceneText(CKD_AbsXmlElement* element, std::string& out) {
  char buffer[kSceneText];
  if (!DB::FirstChildTextNarrow(element, buffer, sizeof buffer)) return false;
  out = buffer;
  return true;
}

std::string SceneKey(CKD_AbsXmlElement* element) {
  char buffer[kSceneText];
  XmlLib::Utf16ToLatin1(DB::AttributeOrEmpty(element, u"key"), buffer, sizeof buffer);
  return buffer;
}

void ReportTag(CKD_AbsXmlElement* element) {
  char buffer[kSceneText];
  const char16_t* name = element ? element->GetNameW() : nullptr;
  XmlLib::Utf16ToLatin1(name ? name : u"", buffer, sizeof buffer);
  ORV::Report("Tag \"%s\" not supported!\n", buffer);
}

}  // namespace

// Defined here because destroying the unique_ptr member needs the complete placer type, which the
// header only declares.
CKD_SceneManager::CKD_SceneManager() = default;

CKD_SceneManager::~CKD_SceneManager() {
  DeleteStaticObjects();
  DeleteAnimatedObjects();
}

// Objects are added to those already held, so a second Load extends the lists, while the scene
// name is replaced. A document without a scene element still returns true.
bool CKD_SceneManager::Load(const char* fileName) {
  if (!fileName) return false;
  CKD_AbsXmlDoc* doc = DB::OpenDocument(fileName);
  if (!doc) {
    ORV::Report("XML file was not found!\n");
    return false;
  }
  CKD_AbsXmlElement* scene = DB::FirstElement(DB::RootOf(doc));
  bool result = true;
  if (scene) {
    m_name = SceneKey(scene);
    m_iModelsRead = 0;
    for (CKD_AbsXmlElement* c = DB::FirstElement(scene); c; c = DB::NextElement(c)) {
      if (DB::NameIs(c, u"CameraFocal")) {
        DB::ReadFloat(&m_cameraFocal, c, u"CameraFocal");
      } else if (DB::NameIs(c, u"StaticModel")) {
        for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
          auto* object = new CKD_SceneStaticObject();
          // Set before reading, because AddChild hands the helper down to nested models as they
          // are created.
          object->SetResources(m_pResources);
          // The read stands left of && so that it runs even after a failure. The flag covers the
          // whole file so far, so an object is kept only if every model before it read well too.
          result = ReadStaticModel(m, object) && result;
          if (result)
            m_staticObjects.push_back(object);
          else
            delete object;
        }
      } else if (DB::NameIs(c, u"AnimatedModel")) {
        for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
          auto* object = new CKD_SceneAnimatedObject();
          object->SetResources(m_pResources);
          result = ReadAnimatedModel(m, object) && result;
          if (result)
            m_animatedObjects.push_back(object);
          else
            delete object;
        }
      }
    }
  }
  DB::CloseDocument(doc);
  return result;
}

bool CKD_SceneManager::ReadStaticModel(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object) {
  return ReadModel(element, object, false, 0);
}

bool CKD_SceneManager::ReadAnimatedModel(CKD_AbsXmlElement* element, CKD_SceneAnimatedObject* object) {
  return ReadModel(element, object, true, 0);
}

bool CKD_SceneManager::ReadModel(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object, bool animated,
                                 int depth) {
  if (!element || !object) return false;
  // The count runs over the whole file, nested models included: number 4096 is read, number 4097
  // is refused.
  if (++m_iModelsRead > kMaxModels) {
    ORV::Report("CKD_SceneManager: more than %d models; the rest is left out\n", static_cast<int>(kMaxModels));
    return false;
  }
  bool result = DB::NameIs(element, u"Model");
  if (result) object->SetName(SceneKey(element).c_str());
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"ModelNames")) {
      result = ReadModelNames(c, object) && result;
    } else if (DB::NameIs(c, u"Properties")) {
      ReadProperties(c, object);
    } else if (animated && DB::NameIs(c, u"AnimationsList")) {
      // The cast holds because the flag and the object's type go together, at the top level and
      // for each child created below.
      ReadAnimationsList(c, static_cast<CKD_SceneAnimatedObject*>(object));
    } else if (result && DB::NameIs(c, u"ModelList")) {
      // Top-level models have depth 0, so a list found at depth 15 is skipped and sixteen levels
      // remain. The skip leaves the result as it is.
      if (depth + 1 >= kMaxDepth) {
        ORV::Report("CKD_SceneManager: models nested deeper than %d are left out\n", static_cast<int>(kMaxDepth));
        continue;
      }
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
        CKD_SceneStaticObject* child =
            animated ? static_cast<CKD_SceneStaticObject*>(new CKD_SceneAnimatedObject()) : new CKD_SceneStaticObject();
        // Linked before it is read, so the parent owns the child even when reading fails. The
        // failure travels up through the result, and Load then deletes the whole top-level tree.
        object->AddChild(child);
        result = ReadModel(m, child, animated, depth + 1) && result;
      }
    } else {
      ReportTag(c);
    }
  }
  return result;
}

bool CKD_SceneManager::ReadModelNames(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object) {
  if (!element || !object) return false;
  std::string physical, position, file;
  bool hasPhysical = false, hasPosition = false, hasFile = false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (!hasPhysical && DB::NameIs(c, u"PhysicalName")) hasPhysical = SceneText(c, physical);
    if (!hasPosition && DB::NameIs(c, u"ModelPosition")) hasPosition = SceneText(c, position);
    if (!hasFile && DB::NameIs(c, u"FileName")) hasFile = SceneText(c, file);
    const char16_t* root = DB::AttributeOrEmpty(c, u"root");
    if (root[0] == u'1') {
      // The placer is created when the first root is met; without one, PlaceObjects leaves every
      // object to its named position.
      if (!m_placer)
        m_placer = m_iPlacerSeed ? std::make_unique<ORV::CKD_RandomObjectPlacer>(m_iPlacerSeed)
                                 : std::make_unique<ORV::CKD_RandomObjectPlacer>();
      // Uses the position read so far, so the element marked as root must be ModelPosition itself
      // or come after it.
      if (hasPosition) m_placer->AddRoot(position.c_str());
    }
  }
  object->SetPhysicalName(hasPhysical ? physical.c_str() : nullptr);
  object->SetModelPosition(hasPosition ? position.c_str() : nullptr);
  object->SetFileName(hasFile ? file.c_str() : nullptr);
  return hasPhysical;
}

bool CKD_SceneManager::ReadProperties(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object) {
  if (!element || !object) return false;
  uint8_t visible = 1;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::ReadByte(&visible, c, u"Visible")) continue;
    int32_t fill = 0;
    if (DB::ReadInt(&fill, c, u"FillPercent")) {
      object->SetFillPercent(static_cast<int8_t>(fill));
      continue;
    }
    if (!DB::NameIs(c, u"Texture")) continue;
    std::string texts[4];
    bool given[4] = {};
    const char16_t* const kTags[4] = {u"MaterialName", u"DefaultTexture", u"NormalTexture", u"MaskTexture"};
    int32_t rows = 0, columns = 0;
    for (CKD_AbsXmlElement* t = DB::FirstElement(c); t; t = DB::NextElement(t)) {
      for (int k = 0; k < 4; ++k)
        if (!given[k] && DB::NameIs(t, kTags[k])) given[k] = SceneText(t, texts[k]);
      DB::ReadInt(&rows, t, u"TextureRows");
      DB::ReadInt(&columns, t, u"TextureColumns");
    }
    object->AddMaterialOverride(given[0] ? texts[0].c_str() : nullptr, given[1] ? texts[1].c_str() : nullptr,
                                given[2] ? texts[2].c_str() : nullptr, given[3] ? texts[3].c_str() : nullptr,
                                static_cast<uint32_t>(rows), static_cast<uint32_t>(columns));
  }
  // Reaches the children already added: Properties after ModelList overrides the visibility read
  // for nested models, while before it the call touches this object alone. A missing Visible tag
  // counts as visible.
  object->SetVisible(visible != 0, true);
  return true;
}

bool CKD_SceneManager::ReadAnimationsList(CKD_AbsXmlElement* element, CKD_SceneAnimatedObject* object) {
  if (!element || !object) return false;
  CKD_AbsXmlElement* c = DB::FirstElement(element);
  // The first child is the animator's place: it is not read as an animation, whatever its tag.
  if (c && DB::NameIs(c, u"Animator")) object->SetAnimatorKey(SceneKey(c).c_str());
  for (c = c ? DB::NextElement(c) : nullptr; c; c = DB::NextElement(c)) {
    if (!DB::NameIs(c, u"Animation")) continue;
    std::string texts[4];
    bool given[4] = {};
    const char16_t* const kTags[4] = {u"LogicalName", u"PhysicalName", u"FileName", u"Group"};
    for (CKD_AbsXmlElement* t = DB::FirstElement(c); t; t = DB::NextElement(t))
      for (int k = 0; k < 4; ++k)
        if (!given[k] && DB::NameIs(t, kTags[k])) {
          given[k] = SceneText(t, texts[k]);
          break;
        }
    object->AddAnimation(given[0] ? texts[0].c_str() : nullptr, given[1] ? texts[1].c_str() : nullptr,
                         given[2] ? texts[2].c_str() : nullptr, given[3] ? texts[3].c_str() : nullptr);
  }
  return true;
}

bool CKD_SceneManager::AddToWorld(ORV::CWorld* world) {
  // Separate variables keep && from skipping a later step when an earlier one fails.
  const bool a = AttachStaticObjects(world);
  const bool b = AttachAnimatedObjects(world);
  const bool c = PlaceAnimatedObjects(world);
  const bool d = PlaceStaticObjects(world);
  return a && b && c && d;
}

bool CKD_SceneManager::AttachStaticObjects(ORV::CWorld* world) {
  if (!world) return false;
  bool result = true;
  for (CKD_SceneStaticObject* o : m_staticObjects) result = o->Attach(world) && result;
  return result;
}

bool CKD_SceneManager::AttachAnimatedObjects(ORV::CWorld* world) {
  if (!world) return false;
  bool result = true;
  for (CKD_SceneAnimatedObject* o : m_animatedObjects) result = o->Attach(world) && result;
  return result;
}

// Random placement covers the objects passed in, not their children, which look for a named
// position. A false result may just mean that an object names no position.
bool CKD_SceneManager::PlaceObjects(ORV::CWorld* world, CKD_SceneStaticObject* const* objects, size_t count) {
  bool result = true;
  for (size_t i = 0; i < count; ++i) {
    CKD_SceneStaticObject* o = objects[i];
    // A null pick clears the placement, and Place then falls back to the object's named position.
    if (m_placer) o->SetPlacement(m_placer->PickPosition(world, o->GetModelPosition()));
    result = o->Place(world) && result;
  }
  return result;
}

bool CKD_SceneManager::PlaceStaticObjects(ORV::CWorld* world) {
  if (!world) return false;
  return PlaceObjects(world, m_staticObjects.data(), m_staticObjects.size());
}

bool CKD_SceneManager::PlaceAnimatedObjects(ORV::CWorld* world) {
  if (!world) return false;
  // Frees every child before drawing. The static pass does not reset, so it gets what this one
  // leaves; in the reverse order an animated object could be given a spot that a static one
  // already has.
  if (m_placer) {
    if (m_iPlacerSeed)
      m_placer->Reset(m_iPlacerSeed);
    else
      m_placer->Reset();
  }
  // A vector of derived pointers cannot be passed as an array of base pointers, so the pointers
  // are copied; ownership stays with the member list.
  std::vector<CKD_SceneStaticObject*> objects(m_animatedObjects.begin(), m_animatedObjects.end());
  return PlaceObjects(world, objects.data(), objects.size());
}

CKD_SceneAnimatedObject* CKD_SceneManager::FindAnimatedObject(const char* name) const {
  if (!name) return nullptr;
  // The cast below holds because ReadModel creates the children of an animated model as animated
  // objects too.
  for (CKD_SceneAnimatedObject* o : m_animatedObjects)
    if (CKD_SceneStaticObject* hit = o->FindByName(name)) return static_cast<CKD_SceneAnimatedObject*>(hit);
  return nullptr;
}

void CKD_SceneManager::StopAnimations() {
  for (CKD_SceneAnimatedObject* o : m_animatedObjects) o->Stop();
}

void CKD_SceneManager::UpdateAnimations(float dt) {
  for (CKD_SceneAnimatedObject* o : m_animatedObjects) o->UpdateAnimation(dt);
}

void CKD_SceneManager::DeleteAnimatedObjects() {
  for (CKD_SceneAnimatedObject* o : m_animatedObjects) delete o;
  m_animatedObjects.clear();
}

void CKD_SceneManager::DeleteStaticObjects() {
  for (CKD_SceneStaticObject* o : m_staticObjects) delete o;
  m_staticObjects.clear();
}

// Forgets the registered roots as well. Later placement goes by named positions until
// ReadModelNames meets a root again.
void CKD_SceneManager::DeletePlacer() { m_placer.reset(); }

CRaceResourceHelper& CKD_SceneManager::Resources() const {
  return m_pResources ? *m_pResources : CRaceResourceHelper::GetInstance();
}
