/*
 * Builds the particle holder on demand: a canvas with one inactive particle system per effect,
 * handed to the controller as a list pairing each system with its tag. The engine gets only the
 * builder function at registration, so no node is made until the template is instantiated.
 */
#include "scenes/EffectTemplates.h"

#include <string>
#include <utility>
#include <vector>

#include "art/EffectPresets.h"
#include "audio/ParticleController.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ParticleSystem.h"

namespace scenes {
namespace {

using lumora::Node;
using lumora::ui::ParticleSettings;
namespace ui = lumora::ui;

Node* BuildParticlesHolder(Node* parent) {
  Node* root = Node::Create(ParticleController::kTemplate, parent);
  root->SetLayer(lumora::LayerFromName("UI"));
  root->AddComponent<ui::Canvas>()->SetSortingOrder(kParticlesSortingOrder);
  root->AddComponent<ui::CanvasScaler>();
  // Effects sit over the screens without ever taking a touch.
  auto* group = root->AddComponent<ui::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;

  const std::pair<const char*, ParticleSettings> effects[] = {
      {"drag", art::DragStars()},
      {"pop", art::PopRing()},
      {"blast_small", art::SmallBlast()},
      {"music_notes", art::MusicNotes()},
      {"FountainLeft", art::Fountain(58, 80, 15)},
      {"FountainRight", art::Fountain(100, 122, 16)},
      {"Celebration", art::Confetti()},
  };
  // Filled in step with the nodes below, then moved into the controller, so an effect added to the
  // table above needs no other change here.
  std::vector<ParticleElements> elements;
  for (const auto& [tag, settings] : effects) {
    Node* node = Node::Create(tag, root);
    // Anchors and pivot at the centre with no size: each system starts as a point in the middle of
    // the canvas.
    ui::RectTransform::Of(node)->SetGeometry(
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto* system = node->AddComponent<ui::ParticleSystem>();
    system->settings = settings;
    // Left inactive, so the template systems themselves do not run on the canvas.
    node->SetActive(false);
    elements.push_back({system, tag});
  }
  // Last: the controller's creation step moves the holder under the persistent container.
  root->AddComponent<ParticleController>()->Particles = std::move(elements);
  return root;
}

}  // namespace

void RegisterEffectTemplates(lumora::Engine& engine) {
  // A second call keeps the builder registered first.
  if (!engine.HasTemplate(ParticleController::kTemplate)) {
    engine.RegisterTemplate(ParticleController::kTemplate, BuildParticlesHolder);
  }
}

}  // namespace scenes
