// SPDX-License-Identifier: MIT
#include "rendering_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using quillomar::rendering::Choice;

struct RendererRow {
  const char* name;
  std::optional<std::string> renderer;
  Choice expected;
};

class RenderingChoiceTest : public ::testing::TestWithParam<RendererRow> {};

TEST_P(RenderingChoiceTest, SoftwareGlGetsCairoAndNoCompositing) {
  EXPECT_EQ(quillomar::rendering::choose(GetParam().renderer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, RenderingChoiceTest,
    ::testing::Values(
        RendererRow{"Llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", Choice::software},
        RendererRow{"LlvmpipeUpperCase", "LLVMPIPE (LLVM 19.1.7, 128 bits)", Choice::software},
        RendererRow{"Softpipe", "softpipe", Choice::software},
        RendererRow{"Swrast", "Mesa swrast", Choice::software},
        RendererRow{"SwiftShader", "Google SwiftShader", Choice::software},
        RendererRow{"NoContext", std::nullopt, Choice::software},
        RendererRow{"EmptyString", "", Choice::software},
        RendererRow{"IntelGpu", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Choice::defaults},
        RendererRow{"AmdGpu", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
                    Choice::defaults},
        RendererRow{"NvidiaGpu", "NVIDIA GeForce RTX 3060/PCIe/SSE2", Choice::defaults},
        // Virtual GPUs hand the host's GPU through: hardware.
        RendererRow{"VirglOnHostGpu", "virgl (Mesa Intel(R) UHD Graphics 620)", Choice::defaults},
        // The words count only whole: a name that merely contains one is not a rasteriser.
        RendererRow{"WordInsideLongerName", "Fastswrastx 9000", Choice::defaults}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvironmentRow {
  const char* name;
  std::optional<std::string> renderer;
  const char* gsk_renderer;
  Choice expected;
};

class RenderingChoiceEnvironmentTest : public ::testing::TestWithParam<EnvironmentRow> {};

TEST_P(RenderingChoiceEnvironmentTest, ARendererTheUserSetStands) {
  EXPECT_EQ(quillomar::rendering::choose(GetParam().renderer, GetParam().gsk_renderer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, RenderingChoiceEnvironmentTest,
    ::testing::Values(EnvironmentRow{"UnsetOnSoftware", "llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, Choice::software},
                      EnvironmentRow{"EmptyOnSoftware", "llvmpipe (LLVM 15.0.6, 256 bits)", "", Choice::software},
                      EnvironmentRow{"GlOnSoftware", "llvmpipe (LLVM 15.0.6, 256 bits)", "gl", Choice::defaults},
                      EnvironmentRow{"CairoOnGpu", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "cairo", Choice::defaults},
                      EnvironmentRow{"UnsetOnGpu", "NVIDIA GeForce RTX 3060/PCIe/SSE2", nullptr, Choice::defaults}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderingChoiceNameTest, NamesBothChoices) {
  EXPECT_EQ(quillomar::rendering::name(Choice::software), "software");
  EXPECT_EQ(quillomar::rendering::name(Choice::defaults), "defaults");
}

}  // namespace
