// The overlay on the Vulkan presenter: Dear ImGui's Vulkan renderer over the
// presenter's device and render pass, its functions looked up through the
// presenter's instance (no Vulkan library is linked), its draw data recorded
// by the presenter's overlay pass into the open frame's command buffer.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include "host/options_overlay.h"
#include "host/options_overlay_state.h"
#include "host/presenter_vulkan.h"

namespace {

struct VulkanOverlay {
  QvVulkanState* vk;
  int pending;  // draw data waits for the next frame's overlay pass
};
VulkanOverlay g_vo{};

}  // namespace

// The helper of ImGui_ImplVulkan_LoadFunctions: functions by name through the
// presenter's instance.
static PFN_vkVoidFunction QvOverlayVulkanLoader(const char* name, void* user) {
  return QvVulkanLoadFunction(name, user);
}

template <typename Fn>
static Fn Load(const char* name) {
  return reinterpret_cast<Fn>(QvVulkanLoadFunction(name, g_vo.vk));
}

// The font atlas goes to the device through a one-time command buffer.
static int FontsUpload(const QvVulkanImGuiHandles& h) {
  auto createPool = Load<PFN_vkCreateCommandPool>("vkCreateCommandPool");
  auto destroyPool = Load<PFN_vkDestroyCommandPool>("vkDestroyCommandPool");
  auto allocate = Load<PFN_vkAllocateCommandBuffers>("vkAllocateCommandBuffers");
  auto begin = Load<PFN_vkBeginCommandBuffer>("vkBeginCommandBuffer");
  auto end = Load<PFN_vkEndCommandBuffer>("vkEndCommandBuffer");
  auto submit = Load<PFN_vkQueueSubmit>("vkQueueSubmit");
  auto waitIdle = Load<PFN_vkQueueWaitIdle>("vkQueueWaitIdle");
  if (!createPool || !destroyPool || !allocate || !begin || !end || !submit || !waitIdle) return 0;
  VkCommandPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pi.queueFamilyIndex = h.queueFamily;
  VkCommandPool pool = VK_NULL_HANDLE;
  if (createPool(h.device, &pi, nullptr, &pool) != VK_SUCCESS) return 0;
  VkCommandBufferAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  ai.commandPool = pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  int ok = allocate(h.device, &ai, &cmd) == VK_SUCCESS;
  if (ok) {
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    ok = begin(cmd, &bi) == VK_SUCCESS && ImGui_ImplVulkan_CreateFontsTexture(cmd) && end(cmd) == VK_SUCCESS;
  }
  if (ok) {
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cmd;
    ok = submit(h.queue, 1, &si, VK_NULL_HANDLE) == VK_SUCCESS && waitIdle(h.queue) == VK_SUCCESS;
  }
  destroyPool(h.device, pool, nullptr);
  if (ok) ImGui_ImplVulkan_DestroyFontUploadObjects();
  return ok;
}

// The presenter's overlay pass: the last rendered draw data, once.
static void OverlayPass(VkCommandBuffer commands, void*) {
  if (!g_vo.pending || !commands) return;
  g_vo.pending = 0;
  if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplVulkan_RenderDrawData(data, commands);
}

static int VulkanInit(void*, QvPresenter* presenter) {
  g_vo.vk = QvPresenterVulkan(presenter);
  QvVulkanImGuiHandles h{};
  if (!g_vo.vk || !QvVulkanImGuiInfo(g_vo.vk, &h)) return 0;
  if (!ImGui_ImplVulkan_LoadFunctions(QvOverlayVulkanLoader, g_vo.vk)) return 0;
  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = h.instance;
  info.PhysicalDevice = h.physicalDevice;
  info.Device = h.device;
  info.QueueFamily = h.queueFamily;
  info.Queue = h.queue;
  info.DescriptorPool = h.descriptorPool;
  info.MinImageCount = h.minImageCount < 2 ? 2 : h.minImageCount;
  info.ImageCount = h.imageCount < info.MinImageCount ? info.MinImageCount : h.imageCount;
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  if (!ImGui_ImplVulkan_Init(&info, h.renderPass)) return 0;
  if (!FontsUpload(h)) {
    ImGui_ImplVulkan_Shutdown();
    return 0;
  }
  QvVulkanSetOverlayPass(g_vo.vk, OverlayPass, nullptr);
  return 1;
}

static void VulkanNewFrame(void*) { ImGui_ImplVulkan_NewFrame(); }

// Recorded by the overlay pass when the presenter closes the frame; nothing
// when no frame is open.
static void VulkanRender(void*, QvPresenter*, void*) { g_vo.pending = QvVulkanFrameCommands(g_vo.vk) != VK_NULL_HANDLE; }

static void VulkanShutdown(void*) {
  if (g_vo.vk) {
    auto waitIdle = Load<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle");
    QvVulkanImGuiHandles h{};
    if (waitIdle && QvVulkanImGuiInfo(g_vo.vk, &h)) waitIdle(h.device);
    QvVulkanSetOverlayPass(g_vo.vk, nullptr, nullptr);
  }
  ImGui_ImplVulkan_Shutdown();
  g_vo = {};
}

QvOverlayRenderHooks QvOverlayVulkanHooks() {
  return QvOverlayRenderHooks{nullptr, VulkanInit, VulkanNewFrame, VulkanRender, VulkanShutdown};
}
