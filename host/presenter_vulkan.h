// The Vulkan 1.0 backend of the presenter. It owns an instance, a device and a
// swapchain for the presenter's window, keeps the frame in a device-local
// image fed through a staging buffer, and for every present clears a
// swapchain image to black, blits the frame into the destination rectangle,
// leaves a render pass open for Dear ImGui (the options overlay, the touch
// pad), then submits and presents. It also reads a presented picture back for
// screenshots. Every Vulkan function is looked up by name through SDL's
// loader, so no Vulkan library is linked.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

#include "host/presenter.h"

struct SDL_Window;
struct QvVulkanState;

// Makes everything on a window made with the Vulkan flag; 1 and *out, or 0
// (*out null) after a "[video] Vulkan: " line saying which part failed, with
// everything made so far destroyed.
int QvVulkanCreate(SDL_Window* window, int vsync, int32_t frameWidth, int32_t frameHeight, QvVulkanState** out);
// Waits for the device and frees everything; the window stays.
void QvVulkanDestroy(QvVulkanState* vk);

// Opens the frame: acquires a swapchain image, clears it to black, blits the
// frame into the rectangle (null: the whole image; filter 0 nearest, 1
// linear) and begins the render pass. Opens nothing when the drawable is
// empty or no image can be acquired.
void QvVulkanBeginFrame(QvVulkanState* vk, const QvVideoRect* rect, int filter);
// Closes an open frame: the overlay pass, the render pass's end, the read-back
// when asked and allowed, the submission and the present. 1 when the picture
// was read back.
int QvVulkanEndFrame(QvVulkanState* vk, int readBack);
int QvVulkanFrameOpen(const QvVulkanState* vk);

// frameWidth x frameHeight x 3 bytes, rows top to bottom.
void QvVulkanUpload(QvVulkanState* vk, const uint8_t* pixels);
// Remakes the frame image at the new size; 0 (old size kept) while a frame is
// open or when the new one cannot be made.
int QvVulkanSetFrameSize(QvVulkanState* vk, int32_t width, int32_t height);
// Records the choice; the swapchain is rebuilt at the next frame.
void QvVulkanSetVsync(QvVulkanState* vk, int on);
// The window's drawable in pixels.
void QvVulkanDrawableSize(const QvVulkanState* vk, int32_t* width, int32_t* height);
// Ends the open frame with a read-back (so it is also presented) and saves
// it as a 32-bit BMP; 1 when written, 0 without an open frame or read-back.
int QvVulkanScreenshot(QvVulkanState* vk, const char* path);

// What Dear ImGui's Vulkan renderer needs.
struct QvVulkanImGuiHandles {
  VkInstance instance;
  VkPhysicalDevice physicalDevice;
  VkDevice device;
  uint32_t queueFamily;
  VkQueue queue;
  VkDescriptorPool descriptorPool;
  VkRenderPass renderPass;
  uint32_t minImageCount;  // at least 2
  uint32_t imageCount;
};
// 1 and the handles with a state.
int QvVulkanImGuiInfo(const QvVulkanState* vk, QvVulkanImGuiHandles* out);
// The command buffer of the open frame, inside the render pass; null when no
// frame is open.
VkCommandBuffer QvVulkanFrameCommands(const QvVulkanState* vk);
// A function by name through the instance's vkGetInstanceProcAddr; the shape
// of Dear ImGui's loader callback, with the state as its user data.
PFN_vkVoidFunction QvVulkanLoadFunction(const char* name, void* vk);
// "Vulkan %u.%u (%s)": the device's API version and name.
const char* QvVulkanName(const QvVulkanState* vk);

// The overlay pass: called with the open frame's command buffer inside the
// render pass, just before the frame is closed. The overlay fills it; null
// empties it.
typedef void (*QvVulkanOverlayPassFn)(VkCommandBuffer commands, void* user);
void QvVulkanSetOverlayPass(QvVulkanState* vk, QvVulkanOverlayPassFn fn, void* user);

// The presenter's Vulkan state; null on the other backends.
QvVulkanState* QvPresenterVulkan(const QvPresenter* p);

// Tests: the chosen present mode and swapchain extent, and how often the
// swapchain was made.
VkPresentModeKHR QvVulkanPresentModeForTest(const QvVulkanState* vk);
void QvVulkanExtentForTest(const QvVulkanState* vk, uint32_t* width, uint32_t* height);
uint32_t QvVulkanSwapchainBuildsForTest(const QvVulkanState* vk);
// Tests: the present mode chosen from the offered ones.
VkPresentModeKHR QvVulkanChoosePresentMode(int vsync, const VkPresentModeKHR* offered, uint32_t count);
// Tests: the blit of the frame (fw x fh) into rect cut to the target (tw x
// th); 0 when nothing is left. src and dst are x0, y0, x1, y1.
int QvVulkanBlitRegion(int32_t fw, int32_t fh, const QvVideoRect* rect, int32_t tw, int32_t th, int32_t src[4],
                       int32_t dst[4]);
