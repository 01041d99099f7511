// Keeps the Vulkan loader and every installed driver mapped for the rest of
// the test process. The drivers keep a few allocations of their own past
// vkDestroyInstance, and once the loader unloads them LeakSanitizer can no
// longer name the module those allocations came from; mapped for good, the
// suppressions for the Vulkan libraries apply to them.
#pragma once

// Reads the driver manifests ("library_path") of the usual ICD folders;
// harmless when there are none. Idempotent.
void QvTestVulkanDriversKeep();
