/*
 * Shows a small RGB picture in an SDL window through Vulkan, with Vulkan calls going through
 * pointers loaded at run time. QvVulkanCreate builds everything or nothing; after that
 * QvVulkanUpload fills a mapped staging buffer, QvVulkanBeginFrame copies it to the frame image,
 * clears the swapchain image, blits onto it and leaves a render pass open, and QvVulkanEndFrame
 * runs the overlay callback, submits and presents. One command buffer, one fence and one acquire
 * semaphore are shared, so a single submission is in flight at a time. Resizes, vsync changes and
 * outdated swapchains set or trigger a rebuild, which happens at the start of a frame.
 */
#define VK_NO_PROTOTYPES
#include "host/presenter_vulkan.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/note.h"
#include "host/presenter_record.h"

// Instance-level functions; each must be found.
#define QV_VK_INSTANCE_FNS(X)                     \
  X(vkDestroyInstance)                            \
  X(vkEnumeratePhysicalDevices)                   \
  X(vkGetPhysicalDeviceProperties)                \
  X(vkGetPhysicalDeviceQueueFamilyProperties)     \
  X(vkGetPhysicalDeviceFormatProperties)          \
  X(vkGetPhysicalDeviceMemoryProperties)          \
  X(vkGetPhysicalDeviceSurfaceSupportKHR)         \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR)    \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR)         \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR)    \
  X(vkDestroySurfaceKHR)                          \
  X(vkCreateDevice)                               \
  X(vkGetDeviceProcAddr)

// Device-level functions; each must be found.
#define QV_VK_DEVICE_FNS(X)          \
  X(vkDestroyDevice)                 \
  X(vkGetDeviceQueue)                \
  X(vkDeviceWaitIdle)                \
  X(vkCreateSwapchainKHR)            \
  X(vkDestroySwapchainKHR)           \
  X(vkGetSwapchainImagesKHR)         \
  X(vkAcquireNextImageKHR)           \
  X(vkQueuePresentKHR)               \
  X(vkQueueSubmit)                   \
  X(vkCreateImageView)               \
  X(vkDestroyImageView)              \
  X(vkCreateFramebuffer)             \
  X(vkDestroyFramebuffer)            \
  X(vkCreateRenderPass)              \
  X(vkDestroyRenderPass)             \
  X(vkCreateCommandPool)             \
  X(vkDestroyCommandPool)            \
  X(vkAllocateCommandBuffers)        \
  X(vkResetCommandBuffer)            \
  X(vkBeginCommandBuffer)            \
  X(vkEndCommandBuffer)              \
  X(vkCreateSemaphore)               \
  X(vkDestroySemaphore)              \
  X(vkCreateFence)                   \
  X(vkDestroyFence)                  \
  X(vkWaitForFences)                 \
  X(vkResetFences)                   \
  X(vkCreateBuffer)                  \
  X(vkDestroyBuffer)                 \
  X(vkGetBufferMemoryRequirements)   \
  X(vkBindBufferMemory)              \
  X(vkCreateImage)                   \
  X(vkDestroyImage)                  \
  X(vkGetImageMemoryRequirements)    \
  X(vkBindImageMemory)               \
  X(vkAllocateMemory)                \
  X(vkFreeMemory)                    \
  X(vkMapMemory)                     \
  X(vkCreateDescriptorPool)          \
  X(vkDestroyDescriptorPool)         \
  X(vkCmdPipelineBarrier)            \
  X(vkCmdCopyBufferToImage)          \
  X(vkCmdCopyImageToBuffer)          \
  X(vkCmdClearColorImage)            \
  X(vkCmdBlitImage)                  \
  X(vkCmdBeginRenderPass)            \
  X(vkCmdEndRenderPass)

// Size of the per-image arrays. QvVulkanSwapchainCreate asks for no more than this and refuses a
// swapchain that comes back with more, so imageIndex can index the arrays without a further check.
static constexpr uint32_t kQvVkMaxImages = 8;

// Vulkan entry points, filled in by QvVulkanCreate. The same two macro lists that declare the
// fields here also drive the loading there, so a function added to a list is both declared and
// required to be found.
struct QvVulkanFns {
  PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr;
// Pastes the name twice: vkDestroyDevice becomes the field "PFN_vkDestroyDevice vkDestroyDevice;".
#define QV_VK_FIELD(name) PFN_##name name;
  QV_VK_INSTANCE_FNS(QV_VK_FIELD)
  QV_VK_DEVICE_FNS(QV_VK_FIELD)
#undef QV_VK_FIELD
};

// The frame image with its staging buffer.
struct QvVulkanFrame {
  // Size in pixels, set last by QvVulkanFrameImageCreate; both the staging buffer and the image
  // hold exactly this many four-byte pixels.
  int32_t width, height;
  VkBuffer staging;
  VkDeviceMemory stagingMemory;
  // Stays mapped for as long as the staging memory lives. The memory is host-coherent, so writes
  // through it need no flush.
  uint8_t* stagingMap;
  VkImage image;
  VkDeviceMemory imageMemory;
};

// One presenter's whole state. It is allocated zeroed, and a zero handle means "not made", which
// is what lets QvVulkanDestroy clean up after a creation that stopped halfway.
struct QvVulkanState {
  QvVulkanFns fn;
  SDL_Window* window;
  // The size that QvVulkanMakeObjects gives the first frame image; QvVulkanSetFrameSize keeps it
  // in step afterwards.
  int32_t frameWidth, frameHeight;
  int vsync;
  VkInstance instance;
  VkSurfaceKHR surface;
  VkPhysicalDevice physicalDevice;
  VkDevice device;
  VkQueue queue;
  uint32_t queueFamily;
  VkSwapchainKHR swapchain;
  // Chosen once in QvVulkanPickFormat and kept across rebuilds. The render pass is built for this
  // format, so it can outlive the swapchains.
  VkFormat format;
  VkColorSpaceKHR colorSpace;
  // Size of the current swapchain. QvVulkanBeginFrame compares it with the window's drawable size
  // to notice a resize.
  VkExtent2D extent;
  // Usage flags the swapchain was made with; QvVulkanRecordReadBack looks here to learn whether
  // copying out of its images is allowed.
  VkImageUsageFlags usage;
  VkPresentModeKHR presentMode;
  uint32_t minImageCount, imageCount;
  // Owned by the swapchain: these handles are only forgotten on release, while the views,
  // framebuffers and semaphores beside them are destroyed. Entries from imageCount up are null.
  VkImage images[kQvVkMaxImages];
  VkImageView views[kQvVkMaxImages];
  VkFramebuffer framebuffers[kQvVkMaxImages];
  // One per image rather than one per frame: a present may still be waiting on the semaphore after
  // the fence has signalled, and getting the same image from acquire again shows that this wait is
  // over.
  VkSemaphore renderFinished[kQvVkMaxImages];
  VkRenderPass renderPass;
  VkCommandPool commandPool;
  // The only command buffer, recorded anew for each frame, hence the fence wait in
  // QvVulkanBeginFrame before it is reset.
  VkCommandBuffer commands;
  VkSemaphore imageAcquired;
  VkFence fence;
  // The fence was handed to a submission that went through: only then is it
  // waited for, so a failed submission never leaves a wait without end.
  uint8_t fenceInFlight;
  QvVulkanFrame frame;
  uint8_t frameLayoutSet;  // the frame image is in the transfer-source layout
  // The staging buffer holds pixels not yet copied to the frame image. When it is clear, a frame
  // reuses the image as it stands and skips the copy.
  uint8_t uploadPending;
  VkBuffer readBack;
  VkDeviceMemory readBackMemory;
  uint8_t* readBackMap;
  // Capacity in bytes, not the size of the last picture. The buffer grows when a larger image
  // needs it and is not shrunk; 0 means there is none.
  VkDeviceSize readBackSize;
  VkDescriptorPool descriptorPool;
  // Image handed out by the last acquire; meaningful while a frame is open and until that frame is
  // presented.
  uint32_t imageIndex;
  uint8_t imageAcquiredFlag;
  // Set between a successful QvVulkanBeginFrame and QvVulkanEndFrame, while the command buffer is
  // recording inside the render pass. Functions that would disturb the recording test it first.
  uint8_t frameOpen;
  // Asks the next QvVulkanBeginFrame to make the swapchain again. It is a flag so that it can be
  // set while a frame is still open.
  uint8_t rebuild;
  uint32_t swapchainBuilds;
  // Called by QvVulkanEndFrame inside the open render pass, on top of the blitted picture; null
  // means no overlay.
  QvVulkanOverlayPassFn overlayPass;
  void* overlayUser;
  char name[160];
};

// The first memory type with all the properties; -1 when none.
static int32_t QvVulkanMemoryType(const QvVulkanState* vk, uint32_t typeBits, VkMemoryPropertyFlags props) {
  // Picks by two tests: the resource must allow the type and the type must have every wanted
  // property. With typeBits 0b0110, type 1 only device-local and type 2 host-visible and coherent,
  // a request for a host-visible and coherent type skips type 1 and returns 2.
  VkPhysicalDeviceMemoryProperties mem{};
  vk->fn.vkGetPhysicalDeviceMemoryProperties(vk->physicalDevice, &mem);
  // typeBits has 32 bits, so the bound also keeps the shift below defined.
  for (uint32_t i = 0; i < mem.memoryTypeCount && i < 32; i++)
    if ((typeBits & (1u << i)) && (mem.memoryTypes[i].propertyFlags & props) == props) return (int32_t)i;
  return -1;
}

// A host-visible, host-coherent, mapped buffer; 1 on success, else nothing is
// left made.
static int QvVulkanBufferCreate(QvVulkanState* vk, VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer,
                                VkDeviceMemory* memory, uint8_t** map) {
  *buffer = VK_NULL_HANDLE;
  *memory = VK_NULL_HANDLE;
  *map = nullptr;
  VkBufferCreateInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  bi.size = size;
  bi.usage = usage;
  bi.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vk->fn.vkCreateBuffer(vk->device, &bi, nullptr, buffer) != VK_SUCCESS) {
    *buffer = VK_NULL_HANDLE;
    return 0;
  }
  VkMemoryRequirements req{};
  vk->fn.vkGetBufferMemoryRequirements(vk->device, *buffer, &req);
  // Coherent memory is demanded, not just preferred, because neither the upload nor the screenshot
  // flushes or invalidates its mapping.
  int32_t type = QvVulkanMemoryType(vk, req.memoryTypeBits,
                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  VkMemoryAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  ai.allocationSize = req.size;
  ai.memoryTypeIndex = (uint32_t)type;
  void* p = nullptr;
  // The type test must stay first: it stops a type of -1, cast to a huge index above, from
  // reaching the driver. The rest short-circuits in the order Vulkan needs, which is allocate,
  // bind, then map.
  if (type < 0 || vk->fn.vkAllocateMemory(vk->device, &ai, nullptr, memory) != VK_SUCCESS ||
      vk->fn.vkBindBufferMemory(vk->device, *buffer, *memory, 0) != VK_SUCCESS ||
      vk->fn.vkMapMemory(vk->device, *memory, 0, VK_WHOLE_SIZE, 0, &p) != VK_SUCCESS) {
    // One path undoes a failure at either of these steps. The buffer goes before its memory, and
    // freeing the memory also ends a mapping.
    vk->fn.vkDestroyBuffer(vk->device, *buffer, nullptr);
    if (*memory) vk->fn.vkFreeMemory(vk->device, *memory, nullptr);
    *buffer = VK_NULL_HANDLE;
    *memory = VK_NULL_HANDLE;
    return 0;
  }
  *map = (uint8_t*)p;
  return 1;
}

// One colour-image layout barrier over the whole image.
static void QvVulkanBarrier(const QvVulkanState* vk, VkCommandBuffer cmd, VkImage image, VkImageLayout oldLayout,
                            VkImageLayout newLayout, VkAccessFlags srcAccess, VkAccessFlags dstAccess,
                            VkPipelineStageFlags srcStage, VkPipelineStageFlags dstStage) {
  VkImageMemoryBarrier b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  b.srcAccessMask = srcAccess;
  b.dstAccessMask = dstAccess;
  b.oldLayout = oldLayout;
  b.newLayout = newLayout;
  // A single queue does all the work, so ownership never moves between families and the barrier
  // only orders access and changes the layout.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  // One mip level and one array layer, which is all that the frame image and the swapchain images
  // have.
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vk->fn.vkCmdPipelineBarrier(cmd, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// Takes a partly made frame too, since null handles are skipped. The device must no longer be
// using the objects; the callers either wait for idle first or have not submitted them yet. The
// final memset makes a second call harmless.
static void QvVulkanFrameImageDestroy(QvVulkanState* vk, QvVulkanFrame* f) {
  if (f->image) vk->fn.vkDestroyImage(vk->device, f->image, nullptr);
  if (f->imageMemory) vk->fn.vkFreeMemory(vk->device, f->imageMemory, nullptr);
  if (f->staging) vk->fn.vkDestroyBuffer(vk->device, f->staging, nullptr);
  if (f->stagingMemory) vk->fn.vkFreeMemory(vk->device, f->stagingMemory, nullptr);
  memset(f, 0, sizeof *f);
}

// The zeroed staging buffer and the device-local frame image of a size; 1 on
// success, else nothing is left made.
static int QvVulkanFrameImageCreate(QvVulkanState* vk, int32_t width, int32_t height, QvVulkanFrame* f) {
  // Zeroed first so that the failure path can pass the struct to QvVulkanFrameImageDestroy at any
  // stage.
  memset(f, 0, sizeof *f);
  // Four bytes per pixel, widened before multiplying so that the product is not formed in 32 bits.
  // A 256 by 224 frame takes 229376 bytes.
  VkDeviceSize size = (VkDeviceSize)width * (VkDeviceSize)height * 4;
  if (!QvVulkanBufferCreate(vk, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &f->staging, &f->stagingMemory,
                            &f->stagingMap))
    return 0;
  // A frame may be drawn before the first upload, and fresh memory has undefined contents; the
  // zeros make that frame blank instead of noise.
  memset(f->stagingMap, 0, (size_t)size);
  VkImageCreateInfo ii{};
  ii.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  ii.imageType = VK_IMAGE_TYPE_2D;
  // Fixed RGBA order whatever the swapchain uses: the blit converts between formats, so
  // QvVulkanUpload needs only one pixel layout.
  ii.format = VK_FORMAT_R8G8B8A8_UNORM;
  ii.extent = {(uint32_t)width, (uint32_t)height, 1};
  ii.mipLevels = 1;
  ii.arrayLayers = 1;
  ii.samples = VK_SAMPLE_COUNT_1_BIT;
  ii.tiling = VK_IMAGE_TILING_OPTIMAL;
  // The image is filled by a copy and read by a blit. It is never sampled by a shader, so it needs
  // no view and no sampler.
  ii.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  ii.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ii.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  int ok = vk->fn.vkCreateImage(vk->device, &ii, nullptr, &f->image) == VK_SUCCESS;
  if (ok) {
    VkMemoryRequirements req{};
    vk->fn.vkGetImageMemoryRequirements(vk->device, f->image, &req);
    int32_t type = QvVulkanMemoryType(vk, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkMemoryAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = (uint32_t)type;
    // As in QvVulkanBufferCreate, the type test comes first so that -1 is never used as an index.
    ok = type >= 0 && vk->fn.vkAllocateMemory(vk->device, &ai, nullptr, &f->imageMemory) == VK_SUCCESS &&
         vk->fn.vkBindImageMemory(vk->device, f->image, f->imageMemory, 0) == VK_SUCCESS;
  } else {
    f->image = VK_NULL_HANDLE;
  }
  if (!ok) {
    QvVulkanFrameImageDestroy(vk, f);
    return 0;
  }
  f->width = width;
  f->height = height;
  return 1;
}

// FIFO is the one mode Vulkan requires of every surface, so it serves both for vsync and as the
// fallback. Without vsync the outer loop sets the preference: an offer of FIFO and MAILBOX finds
// no IMMEDIATE on the first round and returns MAILBOX on the second.
VkPresentModeKHR QvVulkanChoosePresentMode(int vsync, const VkPresentModeKHR* offered, uint32_t count) {
  if (vsync || !offered) return VK_PRESENT_MODE_FIFO_KHR;
  for (VkPresentModeKHR want : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
    for (uint32_t i = 0; i < count; i++)
      if (offered[i] == want) return want;
  return VK_PRESENT_MODE_FIFO_KHR;
}

// The views, framebuffers and semaphores of the swapchain's images, and the
// swapchain itself unless it is kept to be handed over.
static void QvVulkanSwapchainRelease(QvVulkanState* vk, int keepSwapchain) {
  // Runs over the whole array, not just imageCount entries, because QvVulkanSwapchainCreate calls
  // this when it fails partway; unused slots are null and skipped.
  for (uint32_t i = 0; i < kQvVkMaxImages; i++) {
    // The framebuffer refers to the view, so it goes first. The device must be done with these
    // objects, which is why the rebuild and the teardown wait for idle before calling.
    if (vk->framebuffers[i]) vk->fn.vkDestroyFramebuffer(vk->device, vk->framebuffers[i], nullptr);
    if (vk->views[i]) vk->fn.vkDestroyImageView(vk->device, vk->views[i], nullptr);
    if (vk->renderFinished[i]) vk->fn.vkDestroySemaphore(vk->device, vk->renderFinished[i], nullptr);
    vk->framebuffers[i] = VK_NULL_HANDLE;
    vk->views[i] = VK_NULL_HANDLE;
    vk->renderFinished[i] = VK_NULL_HANDLE;
    vk->images[i] = VK_NULL_HANDLE;
  }
  vk->imageCount = 0;
  if (!keepSwapchain && vk->swapchain) {
    vk->fn.vkDestroySwapchainKHR(vk->device, vk->swapchain, nullptr);
    vk->swapchain = VK_NULL_HANDLE;
  }
}

// 1 when the swapchain and its per-image objects exist. A zero extent (a
// minimised window) makes none.
static int QvVulkanSwapchainCreate(QvVulkanState* vk) {
  VkSurfaceCapabilitiesKHR caps{};
  // Asked afresh on each call, since the surface's size and limits change with the window.
  if (vk->fn.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk->physicalDevice, vk->surface, &caps) != VK_SUCCESS)
    return 0;
  VkExtent2D extent = caps.currentExtent;
  // This special width means that the surface takes its size from the swapchain, so the drawable
  // size in pixels is used instead.
  if (extent.width == 0xFFFFFFFFu) {
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(vk->window, &w, &h);
    extent.width = w > 0 ? (uint32_t)w : 0;
    extent.height = h > 0 ? (uint32_t)h : 0;
  }
  // Returns before vk->swapchain is touched, so an old swapchain is kept for a later try. Its
  // per-image objects are already gone by then, and the rebuild flag stops it from being drawn to.
  if (extent.width == 0 || extent.height == 0) return 0;
  VkPresentModeKHR modes[16];
  uint32_t modeCount = 16;
  // Error codes are negative. VK_INCOMPLETE is positive and passes, so a list longer than 16 is
  // simply cut to the modes that fit.
  if (vk->fn.vkGetPhysicalDeviceSurfacePresentModesKHR(vk->physicalDevice, vk->surface, &modeCount, modes) < 0)
    modeCount = 0;
  vk->presentMode = QvVulkanChoosePresentMode(vk->vsync, modes, modeCount);
  // One more than the minimum, so that acquire is less likely to wait for the presentation engine.
  // A maximum of 0 means no limit: minimum 2 with maximum 0 gives 3, while minimum 2 with maximum
  // 2 stays at 2.
  uint32_t count = caps.minImageCount + 1;
  if (caps.maxImageCount && count > caps.maxImageCount) count = caps.maxImageCount;
  if (count > kQvVkMaxImages) count = kQvVkMaxImages;
  vk->usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  // Only the read-back for screenshots needs this usage, so its absence turns that feature off and
  // does not fail the swapchain.
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) vk->usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  VkSwapchainKHR old = vk->swapchain;
  VkSwapchainCreateInfoKHR si{};
  si.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  si.surface = vk->surface;
  si.minImageCount = count;
  si.imageFormat = vk->format;
  si.imageColorSpace = vk->colorSpace;
  si.imageExtent = extent;
  si.imageArrayLayers = 1;
  si.imageUsage = vk->usage;
  si.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  si.preTransform = caps.currentTransform;
  // Opaque if offered, otherwise the lowest set bit, since exactly one flag may be passed: for
  // supported flags 0b1100, 12 & -12 is 4, or 0b0100.
  si.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                          ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                          : (VkCompositeAlphaFlagBitsKHR)(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
  si.presentMode = vk->presentMode;
  si.clipped = VK_TRUE;
  si.oldSwapchain = old;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  // The result goes into a local, because the old handle must still be valid during the call.
  VkResult r = vk->fn.vkCreateSwapchainKHR(vk->device, &si, nullptr, &made);
  // Destroyed whether or not the new one was made: passing it as oldSwapchain retires it, so it
  // could not be acquired from again after a failure either.
  if (old) vk->fn.vkDestroySwapchainKHR(vk->device, old, nullptr);
  vk->swapchain = VK_NULL_HANDLE;
  if (r != VK_SUCCESS) return 0;
  vk->swapchain = made;
  vk->extent = extent;
  // The value passed on through QvVulkanImGuiInfo is kept at 2 or more, even when the surface was
  // asked for a single image.
  vk->minImageCount = count < 2 ? 2 : count;
  // A driver may make more images than asked; acquire can hand out any of
  // them, so a swapchain whose images do not all fit is not used.
  uint32_t n = 0;
  r = vk->fn.vkGetSwapchainImagesKHR(vk->device, made, &n, nullptr);
  // Turned into a failure before the second call, so that images is never filled with just part of
  // the set.
  if (r == VK_SUCCESS && n > kQvVkMaxImages) r = VK_INCOMPLETE;
  if (r == VK_SUCCESS) r = vk->fn.vkGetSwapchainImagesKHR(vk->device, made, &n, vk->images);
  if (r != VK_SUCCESS) {
    vk->fn.vkDestroySwapchainKHR(vk->device, made, nullptr);
    vk->swapchain = VK_NULL_HANDLE;
    return 0;
  }
  vk->imageCount = n;
  // Counted once the images are known, before the views are made, so a build that fails further
  // down is counted as well.
  vk->swapchainBuilds++;
  for (uint32_t i = 0; i < n; i++) {
    VkImageViewCreateInfo vi{};
    vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    vi.image = vk->images[i];
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = vk->format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vk->fn.vkCreateImageView(vk->device, &vi, nullptr, &vk->views[i]) != VK_SUCCESS) {
      // Nulled before the release so that the failed slot is skipped; the same is done for the
      // framebuffer and the semaphore below.
      vk->views[i] = VK_NULL_HANDLE;
      QvVulkanSwapchainRelease(vk, 0);
      return 0;
    }
    VkFramebufferCreateInfo fi{};
    fi.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    fi.renderPass = vk->renderPass;
    fi.attachmentCount = 1;
    fi.pAttachments = &vk->views[i];
    fi.width = extent.width;
    fi.height = extent.height;
    fi.layers = 1;
    VkSemaphoreCreateInfo sem{};
    sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    if (vk->fn.vkCreateFramebuffer(vk->device, &fi, nullptr, &vk->framebuffers[i]) != VK_SUCCESS) {
      vk->framebuffers[i] = VK_NULL_HANDLE;
      QvVulkanSwapchainRelease(vk, 0);
      return 0;
    }
    if (vk->fn.vkCreateSemaphore(vk->device, &sem, nullptr, &vk->renderFinished[i]) != VK_SUCCESS) {
      vk->renderFinished[i] = VK_NULL_HANDLE;
      QvVulkanSwapchainRelease(vk, 0);
      return 0;
    }
  }
  return n > 0;
}

// Must not run while a frame is open, because it destroys the framebuffer that the recording
// refers to. QvVulkanBeginFrame calls it before it starts recording.
static int QvVulkanSwapchainRebuild(QvVulkanState* vk) {
  // The per-image objects released next may still be in use by the last submission.
  vk->fn.vkDeviceWaitIdle(vk->device);
  // The old swapchain is handed over to the new one and destroyed after it.
  QvVulkanSwapchainRelease(vk, 1);
  int ok = QvVulkanSwapchainCreate(vk);
  // A failure, such as a window with no area, leaves the request standing, so the next frame tries
  // again instead of using a swapchain without framebuffers.
  vk->rebuild = !ok;
  return ok;
}

// Works on a state at any stage of creation, as QvVulkanFail relies on. Device objects go first,
// then the device, the surface and the instance, because each of these must outlive what was made
// from it.
void QvVulkanDestroy(QvVulkanState* vk) {
  if (!vk) return;
  const QvVulkanFns& f = vk->fn;
  // Within this block the device functions are called without null checks. That holds because
  // QvVulkanCreate clears vk->device whenever the device table could not be loaded in full.
  if (vk->device) {
    f.vkDeviceWaitIdle(vk->device);
    QvVulkanSwapchainRelease(vk, 0);
    if (vk->descriptorPool) f.vkDestroyDescriptorPool(vk->device, vk->descriptorPool, nullptr);
    if (vk->readBack) f.vkDestroyBuffer(vk->device, vk->readBack, nullptr);
    if (vk->readBackMemory) f.vkFreeMemory(vk->device, vk->readBackMemory, nullptr);
    QvVulkanFrameImageDestroy(vk, &vk->frame);
    if (vk->fence) f.vkDestroyFence(vk->device, vk->fence, nullptr);
    if (vk->imageAcquired) f.vkDestroySemaphore(vk->device, vk->imageAcquired, nullptr);
    // Also frees the command buffer, which therefore has no call of its own.
    if (vk->commandPool) f.vkDestroyCommandPool(vk->device, vk->commandPool, nullptr);
    if (vk->renderPass) f.vkDestroyRenderPass(vk->device, vk->renderPass, nullptr);
    f.vkDestroyDevice(vk->device, nullptr);
  }
  if (vk->surface && f.vkDestroySurfaceKHR) f.vkDestroySurfaceKHR(vk->instance, vk->surface, nullptr);
  if (vk->instance && f.vkDestroyInstance) f.vkDestroyInstance(vk->instance, nullptr);
  free(vk);
}

// The first device (discrete GPUs first) with a queue family that has
// graphics and presents to the surface; 1 on success.
static int QvVulkanPickDevice(QvVulkanState* vk) {
  VkPhysicalDevice devices[16];
  uint32_t n = 16;
  VkResult r = vk->fn.vkEnumeratePhysicalDevices(vk->instance, &n, devices);
  // VK_INCOMPLETE only says that there are more devices than the array holds; the first 16 are
  // still valid.
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) return 0;
  // Pass 0 looks at discrete GPUs only, pass 1 at whatever is there. With an integrated GPU listed
  // first and a discrete one second, the discrete one wins if it can present; otherwise pass 1
  // goes back to the integrated one.
  for (int pass = 0; pass < 2; pass++)
    for (uint32_t d = 0; d < n; d++) {
      VkPhysicalDeviceProperties props{};
      vk->fn.vkGetPhysicalDeviceProperties(devices[d], &props);
      if (pass == 0 && props.deviceType != VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) continue;
      VkQueueFamilyProperties families[16];
      uint32_t fc = 16;
      vk->fn.vkGetPhysicalDeviceQueueFamilyProperties(devices[d], &fc, families);
      for (uint32_t q = 0; q < fc && q < 16; q++) {
        VkBool32 present = VK_FALSE;
        // Graphics and presenting must come from the same family, because a single queue both
        // submits and presents.
        if (!(families[q].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
        if (vk->fn.vkGetPhysicalDeviceSurfaceSupportKHR(devices[d], q, vk->surface, &present) != VK_SUCCESS ||
            !present)
          continue;
        vk->physicalDevice = devices[d];
        vk->queueFamily = q;
        // A device name longer than the description holds is cut short.
        snprintf(vk->name, sizeof vk->name, "Vulkan %u.%u (%.140s)", VK_VERSION_MAJOR(props.apiVersion),
                 VK_VERSION_MINOR(props.apiVersion), props.deviceName);
        return 1;
      }
    }
  return 0;
}

// The swapchain format: B8G8R8A8 or R8G8B8A8 (an undefined one counts as
// B8G8R8A8) that can be a blit destination; 1 on success.
static int QvVulkanPickFormat(QvVulkanState* vk) {
  VkSurfaceFormatKHR formats[32];
  uint32_t n = 32;
  VkResult r = vk->fn.vkGetPhysicalDeviceSurfaceFormatsKHR(vk->physicalDevice, vk->surface, &n, formats);
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) return 0;
  for (uint32_t i = 0; i < n; i++) {
    // A surface that lists an undefined format accepts whichever one is chosen.
    VkFormat fmt = formats[i].format == VK_FORMAT_UNDEFINED ? VK_FORMAT_B8G8R8A8_UNORM : formats[i].format;
    if (fmt != VK_FORMAT_B8G8R8A8_UNORM && fmt != VK_FORMAT_R8G8B8A8_UNORM) continue;
    VkFormatProperties fp{};
    vk->fn.vkGetPhysicalDeviceFormatProperties(vk->physicalDevice, fmt, &fp);
    // The picture reaches the swapchain image by vkCmdBlitImage, which needs this feature of the
    // destination format.
    if (!(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT)) continue;
    vk->format = fmt;
    vk->colorSpace = formats[i].colorSpace;
    return 1;
  }
  return 0;
}

// The render pass, command pool and buffer, semaphore, fence, frame image,
// descriptor pool and swapchain; 1 on success.
static int QvVulkanMakeObjects(QvVulkanState* vk) {
  const QvVulkanFns& f = vk->fn;
  VkAttachmentDescription att{};
  att.format = vk->format;
  att.samples = VK_SAMPLE_COUNT_1_BIT;
  // LOAD keeps the clear and the blit recorded before the pass; clearing or discarding here would
  // leave the overlay without the picture under it.
  att.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  att.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // QvVulkanBeginFrame moves the image to this layout by a barrier just before the pass begins.
  att.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  // The end of the pass itself makes the image ready to present, so without a read-back no barrier
  // follows. QvVulkanRecordReadBack has to start from this layout and return to it.
  att.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &ref;
  VkRenderPassCreateInfo rp{};
  rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  rp.attachmentCount = 1;
  rp.pAttachments = &att;
  rp.subpassCount = 1;
  rp.pSubpasses = &sub;
  if (f.vkCreateRenderPass(vk->device, &rp, nullptr, &vk->renderPass) != VK_SUCCESS) return 0;
  VkCommandPoolCreateInfo cp{};
  cp.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  // Lets the one command buffer be reset by itself each frame, without resetting the pool.
  cp.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  cp.queueFamilyIndex = vk->queueFamily;
  if (f.vkCreateCommandPool(vk->device, &cp, nullptr, &vk->commandPool) != VK_SUCCESS) return 0;
  VkCommandBufferAllocateInfo cb{};
  cb.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  cb.commandPool = vk->commandPool;
  cb.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cb.commandBufferCount = 1;
  if (f.vkAllocateCommandBuffers(vk->device, &cb, &vk->commands) != VK_SUCCESS) return 0;
  VkSemaphoreCreateInfo sem{};
  sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  if (f.vkCreateSemaphore(vk->device, &sem, nullptr, &vk->imageAcquired) != VK_SUCCESS) return 0;
  VkFenceCreateInfo fi{};
  fi.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  if (f.vkCreateFence(vk->device, &fi, nullptr, &vk->fence) != VK_SUCCESS) return 0;
  if (!QvVulkanFrameImageCreate(vk, vk->frameWidth, vk->frameHeight, &vk->frame)) return 0;
  // Sends the zeroed staging buffer to the image in the first frame, even if nothing has been
  // uploaded.
  vk->uploadPending = 1;
  // This pool is not used for the blit; it is handed out by QvVulkanImGuiInfo. It holds up to 16
  // sets, which can be freed one by one.
  VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16};
  VkDescriptorPoolCreateInfo dp{};
  dp.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  dp.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  dp.maxSets = 16;
  dp.poolSizeCount = 1;
  dp.pPoolSizes = &size;
  if (f.vkCreateDescriptorPool(vk->device, &dp, nullptr, &vk->descriptorPool) != VK_SUCCESS) return 0;
  // Last, because the framebuffers need the render pass. A window with no area makes this return 0
  // and so fails the whole creation, unlike later rebuilds, which are tried again.
  return QvVulkanSwapchainCreate(vk);
}

// Each step's failure is said here and undoes everything made so far.
static int QvVulkanFail(QvVulkanState* vk, QvVulkanState** out) {
  QvVulkanDestroy(vk);
  if (out) *out = nullptr;
  return 0;
}

// Goes from loader to instance, surface, device and objects, since each stage needs the one
// before. On success the caller owns *out and ends it with QvVulkanDestroy; on failure *out is
// null and 0 is returned.
int QvVulkanCreate(SDL_Window* window, int vsync, int32_t frameWidth, int32_t frameHeight, QvVulkanState** out) {
  if (out) *out = nullptr;
  if (!out) return 0;
  // The zeroing matters: null handles tell the teardown what has not been made, and the flags and
  // counters start at 0.
  QvVulkanState* vk = (QvVulkanState*)calloc(1, sizeof(QvVulkanState));
  if (!vk) return 0;
  vk->window = window;
  vk->vsync = vsync;
  // A size that is zero or negative falls back to 256 by 224, so the frame image is never empty.
  vk->frameWidth = frameWidth > 0 ? frameWidth : 256;
  vk->frameHeight = frameHeight > 0 ? frameHeight : 224;
  QvVulkanFns& f = vk->fn;
  // Without a window made with the Vulkan flag SDL has loaded no library; its
  // error still says why the window was refused.
  if (!window) {
    QvNote("[video] Vulkan: no loader (%s)\n", SDL_GetError());
    return QvVulkanFail(vk, out);
  }
  f.vkGetInstanceProcAddr = (PFN_vkGetInstanceProcAddr)SDL_Vulkan_GetVkGetInstanceProcAddr();
  if (!f.vkGetInstanceProcAddr) {
    QvNote("[video] Vulkan: no loader (%s)\n", SDL_GetError());
    return QvVulkanFail(vk, out);
  }
  const char* extensions[16];
  unsigned int extCount = 0;
  // The first call only fetches the count; it is checked against the array before the second call
  // writes the names.
  int extOk = SDL_Vulkan_GetInstanceExtensions(window, &extCount, nullptr) && extCount <= 16 &&
              SDL_Vulkan_GetInstanceExtensions(window, &extCount, extensions);
  // This function is looked up with a null instance, as no instance exists yet; the table below is
  // loaded from the instance it makes.
  auto createInstance = (PFN_vkCreateInstance)f.vkGetInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance");
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "Velmora Lanthorn (native)";
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo ici{};
  ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  ici.pApplicationInfo = &app;
  ici.enabledExtensionCount = extOk ? extCount : 0;
  ici.ppEnabledExtensionNames = extensions;
  if (!extOk || !createInstance || createInstance(&ici, nullptr, &vk->instance) != VK_SUCCESS) {
    // Nulled so that the teardown does not act on a handle from a failed call.
    vk->instance = VK_NULL_HANDLE;
    QvNote("[video] Vulkan: no instance\n");
    return QvVulkanFail(vk, out);
  }
// The macro returns from QvVulkanCreate at the first missing name, so past this point the instance
// functions can be called unchecked.
#define QV_VK_LOAD_INSTANCE(name)                                                    \
  f.name = (PFN_##name)f.vkGetInstanceProcAddr(vk->instance, #name);                 \
  if (!f.name) {                                                                     \
    QvNote("[video] Vulkan: no %s\n", #name);                                        \
    return QvVulkanFail(vk, out);                                                    \
  }
  QV_VK_INSTANCE_FNS(QV_VK_LOAD_INSTANCE)
#undef QV_VK_LOAD_INSTANCE
  if (!SDL_Vulkan_CreateSurface(window, vk->instance, &vk->surface)) {
    vk->surface = VK_NULL_HANDLE;
    QvNote("[video] Vulkan: no surface (%s)\n", SDL_GetError());
    return QvVulkanFail(vk, out);
  }
  // Needs the surface, because a device counts only if one of its queue families can present to
  // it.
  if (!QvVulkanPickDevice(vk)) {
    QvNote("[video] Vulkan: no device presents to the window\n");
    return QvVulkanFail(vk, out);
  }
  float priority = 1.0f;
  VkDeviceQueueCreateInfo qi{};
  qi.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  qi.queueFamilyIndex = vk->queueFamily;
  qi.queueCount = 1;
  qi.pQueuePriorities = &priority;
  // The swapchain is a device extension: without enabling it here, its functions in the device
  // list would not be found.
  const char* swapchainExt = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
  VkDeviceCreateInfo di{};
  di.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  di.queueCreateInfoCount = 1;
  di.pQueueCreateInfos = &qi;
  di.enabledExtensionCount = 1;
  di.ppEnabledExtensionNames = &swapchainExt;
  if (f.vkCreateDevice(vk->physicalDevice, &di, nullptr, &vk->device) != VK_SUCCESS) {
    vk->device = VK_NULL_HANDLE;
    QvNote("[video] Vulkan: no device\n");
    return QvVulkanFail(vk, out);
  }
  // vkDestroyDevice is needed to undo the device itself, so it comes first.
  f.vkDestroyDevice = (PFN_vkDestroyDevice)f.vkGetDeviceProcAddr(vk->device, "vkDestroyDevice");
  if (!f.vkDestroyDevice) {
    QvNote("[video] Vulkan: no device\n");
    vk->device = VK_NULL_HANDLE;  // it cannot be destroyed without its function
    return QvVulkanFail(vk, out);
  }
  // The loop over the names is allowed to finish and the result is tested once, so one message
  // covers however many are missing.
  int missing = 0;
#define QV_VK_LOAD_DEVICE(name)                                       \
  f.name = (PFN_##name)f.vkGetDeviceProcAddr(vk->device, #name);      \
  if (!f.name) missing = 1;
  QV_VK_DEVICE_FNS(QV_VK_LOAD_DEVICE)
#undef QV_VK_LOAD_DEVICE
  if (missing) {
    QvNote("[video] Vulkan: no device\n");
    // Only the device itself is made; its teardown needs nothing else.
    f.vkDestroyDevice(vk->device, nullptr);
    // With the device cleared, QvVulkanDestroy skips its device block, which would otherwise call
    // through pointers that may be null.
    vk->device = VK_NULL_HANDLE;
    return QvVulkanFail(vk, out);
  }
  f.vkGetDeviceQueue(vk->device, vk->queueFamily, 0, &vk->queue);
  if (!QvVulkanPickFormat(vk)) {
    QvNote("[video] Vulkan: no blittable swapchain format\n");
    return QvVulkanFail(vk, out);
  }
  if (!QvVulkanMakeObjects(vk)) {
    QvNote("[video] Vulkan: no swapchain\n");
    return QvVulkanFail(vk, out);
  }
  *out = vk;
  return 1;
}

// Size in pixels, which on high-density displays can differ from the window size. Without a state
// or a window both results are 0; either output may be null.
void QvVulkanDrawableSize(const QvVulkanState* vk, int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (vk && vk->window) SDL_Vulkan_GetDrawableSize(vk->window, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

// Rounds num / den to the nearest (num, den >= 0, den > 0).
static int32_t QvVulkanScaleRound(int64_t num, int64_t den) { return (int32_t)((num * 2 + den) / (den * 2)); }

// Clips the wanted rectangle to the target and works out which part of the frame remains. Results
// are left, top, right, bottom, with right and bottom exclusive; 0 means that nothing is to be
// drawn. Example: a frame 256 wide in a rectangle at x -100, width 512, on a target 400 wide gives
// destination 0 to 400 and source 50 to 250. A null rectangle stretches the frame over the whole
// target.
int QvVulkanBlitRegion(int32_t fw, int32_t fh, const QvVideoRect* rect, int32_t tw, int32_t th, int32_t src[4],
                       int32_t dst[4]) {
  QvVideoRect r = rect ? *rect : QvVideoRect{0, 0, tw, th};
  if (fw <= 0 || fh <= 0 || r.width <= 0 || r.height <= 0 || tw <= 0 || th <= 0) return 0;
  // Widened to 64 bits so that position plus size cannot overflow, nor the products with the frame
  // size below.
  int64_t x0 = r.x, y0 = r.y, x1 = (int64_t)r.x + r.width, y1 = (int64_t)r.y + r.height;
  int64_t cx0 = x0 < 0 ? 0 : x0, cy0 = y0 < 0 ? 0 : y0;
  int64_t cx1 = x1 > tw ? tw : x1, cy1 = y1 > th ? th : y1;
  if (cx0 >= cx1 || cy0 >= cy1) return 0;
  // The source shrinks in proportion to what is cut off the destination.
  src[0] = QvVulkanScaleRound((cx0 - x0) * fw, r.width);
  src[1] = QvVulkanScaleRound((cy0 - y0) * fh, r.height);
  src[2] = QvVulkanScaleRound((cx1 - x0) * fw, r.width);
  src[3] = QvVulkanScaleRound((cy1 - y0) * fh, r.height);
  // A thin visible strip of a strongly enlarged frame can round to no source pixels at all, and
  // then the blit is dropped.
  if (src[0] >= src[2] || src[1] >= src[3]) return 0;
  dst[0] = (int32_t)cx0;
  dst[1] = (int32_t)cy0;
  dst[2] = (int32_t)cx1;
  dst[3] = (int32_t)cy1;
  return 1;
}

// Waits for the last submission that went through.
static void QvVulkanWaitFence(QvVulkanState* vk) {
  // Clears the flag after the wait, so calling it again before the next submission costs nothing.
  if (!vk->fenceInFlight) return;
  vk->fn.vkWaitForFences(vk->device, 1, &vk->fence, VK_TRUE, UINT64_MAX);
  vk->fenceInFlight = 0;
}

// Returns nothing; whether a frame was opened is seen through QvVulkanFrameOpen. It stays closed
// when the window has no area, the swapchain cannot be made or no image can be acquired, and a
// call with a frame already open does nothing.
void QvVulkanBeginFrame(QvVulkanState* vk, const QvVideoRect* rect, int filter) {
  if (!vk || vk->frameOpen) return;
  const QvVulkanFns& f = vk->fn;
  int32_t dw = 0, dh = 0;
  QvVulkanDrawableSize(vk, &dw, &dh);
  if (dw <= 0 || dh <= 0) return;
  if (vk->rebuild || !vk->swapchain || (uint32_t)dw != vk->extent.width || (uint32_t)dh != vk->extent.height)
    if (!QvVulkanSwapchainRebuild(vk)) return;
  // Must come before the reset below: the command buffer, the acquire semaphore and the staging
  // buffer are shared by successive frames and may still be in use by the last one.
  QvVulkanWaitFence(vk);
  VkResult r = f.vkAcquireNextImageKHR(vk->device, vk->swapchain, UINT64_MAX, vk->imageAcquired, VK_NULL_HANDLE,
                                       &vk->imageIndex);
  // This error hands out no image and leaves the semaphore unsignalled, so the same semaphore can
  // be used for the single second try.
  if (r == VK_ERROR_OUT_OF_DATE_KHR) {
    if (!QvVulkanSwapchainRebuild(vk)) return;
    r = f.vkAcquireNextImageKHR(vk->device, vk->swapchain, UINT64_MAX, vk->imageAcquired, VK_NULL_HANDLE,
                                &vk->imageIndex);
  }
  // A suboptimal result still delivers an image, so the frame goes on; if the present reports it
  // too, the rebuild follows then.
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) return;
  vk->imageAcquiredFlag = 1;
  VkCommandBuffer cmd = vk->commands;
  f.vkResetCommandBuffer(cmd, 0);
  VkCommandBufferBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  f.vkBeginCommandBuffer(cmd, &bi);
  VkImage frame = vk->frame.image;
  // Skipped when the picture has not changed. The second condition covers an image that has never
  // been filled and so has no layout to blit from.
  if (vk->uploadPending || !vk->frameLayoutSet) {
    // A new image starts from UNDEFINED, which discards its contents; that costs nothing, since
    // the copy overwrites the whole image.
    QvVulkanBarrier(vk, cmd, frame, vk->frameLayoutSet ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED,
                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                    VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    // The row length and image height left at 0 mean tightly packed rows, which is how
    // QvVulkanUpload writes them.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {(uint32_t)vk->frame.width, (uint32_t)vk->frame.height, 1};
    f.vkCmdCopyBufferToImage(cmd, vk->frame.staging, frame, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    QvVulkanBarrier(vk, cmd, frame, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_PIPELINE_STAGE_TRANSFER_BIT);
    vk->uploadPending = 0;
    vk->frameLayoutSet = 1;
  }
  VkImage target = vk->images[vk->imageIndex];
  // The submission waits for the acquired image at the transfer stage; the
  // layout change must come after that wait, so it starts from that stage.
  QvVulkanBarrier(vk, cmd, target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                  VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  // The target's old contents were dropped by the barrier, so the clear is what makes the borders
  // around the rectangle black.
  VkClearColorValue black{};
  black.float32[3] = 1.0f;
  VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  f.vkCmdClearColorImage(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &all);
  int32_t src[4], dst[4];
  // Clips against the swapchain's extent, because blit offsets outside the image are not allowed.
  // When it returns 0 the frame is still opened, showing only black and the overlay.
  if (QvVulkanBlitRegion(vk->frame.width, vk->frame.height, rect, (int32_t)vk->extent.width,
                         (int32_t)vk->extent.height, src, dst)) {
    // The clear and the blit write the same image one after the other.
    QvVulkanBarrier(vk, cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[0] = {src[0], src[1], 0};
    blit.srcOffsets[1] = {src[2], src[3], 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[0] = {dst[0], dst[1], 0};
    blit.dstOffsets[1] = {dst[2], dst[3], 1};
    f.vkCmdBlitImage(cmd, frame, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     1, &blit, filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
  }
  // Read access is included because the render pass loads the attachment.
  QvVulkanBarrier(vk, cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                  VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
  VkRenderPassBeginInfo rp{};
  rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
  rp.renderPass = vk->renderPass;
  rp.framebuffer = vk->framebuffers[vk->imageIndex];
  rp.renderArea.extent = vk->extent;
  f.vkCmdBeginRenderPass(cmd, &rp, VK_SUBPASS_CONTENTS_INLINE);
  // From here the render pass stays open for the overlay, and QvVulkanEndFrame or
  // QvVulkanScreenshot must close it.
  vk->frameOpen = 1;
}

// Copies the presented image into the read-back buffer (made large enough);
// 0 when the swapchain does not allow it or no buffer can be made.
static int QvVulkanRecordReadBack(QvVulkanState* vk, VkCommandBuffer cmd) {
  // Call it after the render pass has ended, since a copy may not be recorded inside one and the
  // first barrier expects the layout that the pass leaves behind.
  const QvVulkanFns& f = vk->fn;
  if (!(vk->usage & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)) return 0;
  VkDeviceSize need = (VkDeviceSize)vk->extent.width * vk->extent.height * 4;
  // The old buffer can be destroyed at once: the fence wait in QvVulkanBeginFrame means that no
  // earlier copy into it is still running.
  if (vk->readBackSize < need) {
    if (vk->readBack) f.vkDestroyBuffer(vk->device, vk->readBack, nullptr);
    if (vk->readBackMemory) f.vkFreeMemory(vk->device, vk->readBackMemory, nullptr);
    // Set to 0 first, so that a failed creation is not taken for a large enough buffer next time.
    vk->readBackSize = 0;
    if (!QvVulkanBufferCreate(vk, need, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &vk->readBack, &vk->readBackMemory,
                              &vk->readBackMap))
      return 0;
    vk->readBackSize = need;
  }
  VkImage image = vk->images[vk->imageIndex];
  QvVulkanBarrier(vk, cmd, image, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageExtent = {vk->extent.width, vk->extent.height, 1};
  f.vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, vk->readBack, 1, &copy);
  // Back to the layout that presenting requires; the image is still shown after the copy.
  QvVulkanBarrier(vk, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                  VK_ACCESS_TRANSFER_READ_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
  // The copy's bytes are read by the host once the fence is signalled.
  VkBufferMemoryBarrier host{};
  host.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
  host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  host.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  host.buffer = vk->readBack;
  host.size = VK_WHOLE_SIZE;
  f.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1, &host, 0,
                         nullptr);
  return 1;
}

// Closes, submits and presents the open frame. The result speaks only of the read-back: 1 means
// that the pixels are ready in readBackMap, and a plain frame without read-back returns 0 even
// when it was shown.
int QvVulkanEndFrame(QvVulkanState* vk, int readBack) {
  if (!vk || !vk->frameOpen) return 0;
  const QvVulkanFns& f = vk->fn;
  VkCommandBuffer cmd = vk->commands;
  if (vk->overlayPass) vk->overlayPass(cmd, vk->overlayUser);
  f.vkCmdEndRenderPass(cmd);
  int readDone = readBack && QvVulkanRecordReadBack(vk, cmd);
  f.vkEndCommandBuffer(cmd);
  // Must match the stage from which QvVulkanBeginFrame starts the target's first barrier, as the
  // two together keep the layout change behind the acquire.
  VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_TRANSFER_BIT;
  VkSemaphore done = vk->renderFinished[vk->imageIndex];
  VkSubmitInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  si.waitSemaphoreCount = 1;
  si.pWaitSemaphores = &vk->imageAcquired;
  si.pWaitDstStageMask = &waitStage;
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  si.signalSemaphoreCount = 1;
  si.pSignalSemaphores = &done;
  // Reset as late as possible: once reset, the fence signals only through a submission that goes
  // through, which is what fenceInFlight records.
  f.vkResetFences(vk->device, 1, &vk->fence);
  vk->frameOpen = 0;
  vk->imageAcquiredFlag = 0;
  if (f.vkQueueSubmit(vk->queue, 1, &si, vk->fence) != VK_SUCCESS) {
    // Nothing waits on the semaphores now; the swapchain starts afresh.
    vk->rebuild = 1;
    return 0;
  }
  vk->fenceInFlight = 1;
  // Waits here only for a read-back, because the caller reads the mapped bytes right away. Other
  // frames leave the wait to the next QvVulkanBeginFrame or QvVulkanUpload.
  if (readDone) QvVulkanWaitFence(vk);
  VkPresentInfoKHR pi{};
  pi.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
  pi.waitSemaphoreCount = 1;
  // Keeps the image from being shown before the submitted drawing has finished.
  pi.pWaitSemaphores = &done;
  pi.swapchainCount = 1;
  pi.pSwapchains = &vk->swapchain;
  pi.pImageIndices = &vk->imageIndex;
  VkResult r = f.vkQueuePresentKHR(vk->queue, &pi);
  // The frame is over, so the rebuild is left to the next QvVulkanBeginFrame.
  if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) vk->rebuild = 1;
  return readDone;
}

int QvVulkanFrameOpen(const QvVulkanState* vk) { return vk && vk->frameOpen; }

// Takes tightly packed RGB, three bytes per pixel, and must be given width * height * 3 bytes of
// the current frame size. The pixels are expanded into the staging buffer before it returns, so
// the caller keeps its own buffer.
void QvVulkanUpload(QvVulkanState* vk, const uint8_t* pixels) {
  if (!vk || !pixels || !vk->frame.stagingMap) return;
  // The last submission may still be copying out of the staging buffer.
  if (!vk->frameOpen) QvVulkanWaitFence(vk);
  size_t n = (size_t)vk->frame.width * (size_t)vk->frame.height;
  uint8_t* o = vk->frame.stagingMap;
  for (size_t i = 0; i < n; i++, o += 4, pixels += 3) {
    o[0] = pixels[0];
    o[1] = pixels[1];
    o[2] = pixels[2];
    o[3] = 255;
  }
  // The copy to the image is recorded by the next QvVulkanBeginFrame, so of several uploads
  // between two frames only the last is shown.
  vk->uploadPending = 1;
}

// Replaces the frame image and its staging buffer; the swapchain is not affected. Returns 0 and
// keeps the old picture if a frame is open, the size is not positive or exceeds the device's
// limit, or the new image cannot be made. After success later uploads must have the new size.
int QvVulkanSetFrameSize(QvVulkanState* vk, int32_t width, int32_t height) {
  if (!vk || vk->frameOpen || width <= 0 || height <= 0) return 0;
  VkPhysicalDeviceProperties props{};
  vk->fn.vkGetPhysicalDeviceProperties(vk->physicalDevice, &props);
  if ((uint32_t)width > props.limits.maxImageDimension2D || (uint32_t)height > props.limits.maxImageDimension2D)
    return 0;
  vk->fn.vkDeviceWaitIdle(vk->device);
  // An idle device has finished the last submission, so there is nothing left to wait for.
  vk->fenceInFlight = 0;
  // The old image stays until the new one exists, so a failure keeps a frame.
  QvVulkanFrame made;
  if (!QvVulkanFrameImageCreate(vk, width, height, &made)) return 0;
  QvVulkanFrameImageDestroy(vk, &vk->frame);
  vk->frame = made;
  vk->frameWidth = width;
  vk->frameHeight = height;
  // The new image has no layout yet, so the next frame must start it from UNDEFINED.
  vk->frameLayoutSet = 0;
  // Copies the new, zeroed staging buffer if no upload comes before the next frame.
  vk->uploadPending = 1;
  return 1;
}

// The present mode is fixed when a swapchain is made, so the change shows from the next
// QvVulkanBeginFrame on; calling this during an open frame is allowed.
void QvVulkanSetVsync(QvVulkanState* vk, int on) {
  if (!vk) return;
  vk->vsync = on;
  vk->rebuild = 1;
}

// Takes the place of QvVulkanEndFrame for this frame: it ends and presents it, then writes the
// shown image, overlay included, as a BMP. Past the first check the frame is closed even when 0 is
// returned, so the caller must not expect to go on drawing.
int QvVulkanScreenshot(QvVulkanState* vk, const char* path) {
  if (!vk || !path || !vk->frameOpen) return 0;
  if (!QvVulkanEndFrame(vk, 1)) return 0;
  // The extent still describes the image just read, because a rebuild waits for the next
  // QvVulkanBeginFrame.
  int32_t w = (int32_t)vk->extent.width, h = (int32_t)vk->extent.height;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return 0;
  // B8G8R8A8 bytes already are ARGB8888 words; R8G8B8A8 swaps red and blue.
  int swap = vk->format != VK_FORMAT_B8G8R8A8_UNORM;
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* in = vk->readBackMap + (size_t)y * (size_t)w * 4;
    // The surface may pad its rows, so it is stepped by pitch, while the read-back rows are packed
    // at w * 4 bytes.
    uint8_t* out = (uint8_t*)shot->pixels + (size_t)y * (size_t)shot->pitch;
    for (int32_t x = 0; x < w; x++, in += 4, out += 4) {
      uint8_t b = swap ? in[2] : in[0], r = swap ? in[0] : in[2];
      // Alpha is forced to opaque. The R8G8B8A8 bytes 10 20 30 hex, with swap set, give r = 10 and
      // b = 30 and so the word FF102030; a B8G8R8A8 image holds the same colour as 30 20 10 and
      // gives the same word.
      uint32_t word = 0xFF000000u | (uint32_t)r << 16 | (uint32_t)in[1] << 8 | b;
      memcpy(out, &word, 4);
    }
  }
  SDL_RWops* file = SDL_RWFromFile(path, "wb");
  // The last argument makes SDL close the file, also when saving fails, so there is no close here.
  int ok = file && SDL_SaveBMP_RW(shot, file, 1) == 0;
  SDL_FreeSurface(shot);
  return ok;
}

// Copies out handles that stay owned by the state and must not be used after QvVulkanDestroy. The
// render pass and descriptor pool last as long as the state, but the image counts are those of the
// current swapchain and may differ after a rebuild.
int QvVulkanImGuiInfo(const QvVulkanState* vk, QvVulkanImGuiHandles* out) {
  if (!vk || !out) return 0;
  out->instance = vk->instance;
  out->physicalDevice = vk->physicalDevice;
  out->device = vk->device;
  out->queueFamily = vk->queueFamily;
  out->queue = vk->queue;
  out->descriptorPool = vk->descriptorPool;
  out->renderPass = vk->renderPass;
  out->minImageCount = vk->minImageCount;
  out->imageCount = vk->imageCount;
  return 1;
}

// Commands recorded here land inside the open render pass, over the picture. Outside a frame the
// result is null, because the buffer is then not recording.
VkCommandBuffer QvVulkanFrameCommands(const QvVulkanState* vk) {
  return vk && vk->frameOpen ? vk->commands : VK_NULL_HANDLE;
}

// Has the form of a loader callback: user must be the QvVulkanState. Names are resolved against
// its instance, and null is returned if the state, the name or the loader is absent.
PFN_vkVoidFunction QvVulkanLoadFunction(const char* name, void* user) {
  const QvVulkanState* vk = (const QvVulkanState*)user;
  if (!vk || !name || !vk->fn.vkGetInstanceProcAddr) return nullptr;
  return vk->fn.vkGetInstanceProcAddr(vk->instance, name);
}

// The text lives in the state, so the pointer is good only until QvVulkanDestroy.
const char* QvVulkanName(const QvVulkanState* vk) { return vk ? vk->name : ""; }

// Replaces the earlier callback; a null fn turns the overlay off. The user pointer is only stored
// and passed back, so it must stay valid while the callback is set.
void QvVulkanSetOverlayPass(QvVulkanState* vk, QvVulkanOverlayPassFn fn, void* user) {
  if (!vk) return;
  vk->overlayPass = fn;
  vk->overlayUser = user;
}

// Checks the backend before touching p->vulkan, so a presenter using another backend yields null.
QvVulkanState* QvPresenterVulkan(const QvPresenter* p) {
  return p && p->backend == kQvBackendVulkan ? p->vulkan : nullptr;
}

// Reports the mode last chosen for a swapchain, which after QvVulkanSetVsync is still the old one
// until a frame has rebuilt it.
VkPresentModeKHR QvVulkanPresentModeForTest(const QvVulkanState* vk) {
  return vk ? vk->presentMode : VK_PRESENT_MODE_FIFO_KHR;
}

void QvVulkanExtentForTest(const QvVulkanState* vk, uint32_t* width, uint32_t* height) {
  if (width) *width = vk ? vk->extent.width : 0;
  if (height) *height = vk ? vk->extent.height : 0;
}

uint32_t QvVulkanSwapchainBuildsForTest(const QvVulkanState* vk) { return vk ? vk->swapchainBuilds : 0; }
