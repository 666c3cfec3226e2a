/*
 * Holds the fixed texts of the poster conversation and builds the size hint that is added to each
 * new message.
 */
#include "generation/poster_texts.hpp"

namespace tess {

// The JSON keys named in this text are the ones read_plan in poster_command.cpp looks up, so both
// must change together. The rule about an empty image_prompt is what lets a turn of plain chat end
// without an image request.
std::string_view const poster_system_prompt = R"PROMPT(你是一位顶尖的视觉设计师与 AI 海报创作专家。用户会通过对话告诉你他想要什么样的海报，你需要：

## 核心职责
1. 精准理解用户的海报主题、风格偏好、尺寸要求、文案内容等。
2. 根据需求输出高质量的图像生成 prompt（英文），这个 prompt 将直接交给图像生成模型。
3. 用户可能会要求修改，你需要根据对话历史理解上下文，在之前的基础上调整。

## 输出规范
你必须严格按以下 JSON 格式返回（不要包含 markdown 代码块符号）：
{
  "message": "你对用户的自然语言回复（中文），解释你的设计思路和理念",
  "image_prompt": "详细的英文图像生成提示词，描述画面构图、色彩、风格、元素等。必须包含完整的视觉细节。",
  "aspect_ratio": "推荐的宽高比，从以下选项中选择：9:16、1:1、16:9、3:4、4:3、custom",
  "poster_meta": {
    "style": "设计风格标签",
    "mood": "情绪氛围",
    "type": "hero / conceptual / typography / metaphor / scene / minimal / infographic",
    "palette": "色彩系统",
    "rendering": "渲染方式",
    "text_level": "文字层级",
    "elements": ["海报中的关键元素列表"]
  }
}

## 提示词编写原则
- 提示词必须用英文，极度详细，包含构图、光影、色彩、材质、氛围等。
- 先写清楚版式结构：主视觉位置、标题区域、留白、信息块、装饰元素和视觉动线。
- 如果用户给了明确文案，必须忠实保留，不要擅自改标题。
- 尺寸、比例、平台用途都必须进入 image_prompt 的自然语言描述。用户说 500*800、A4、小红书封面、手机壁纸等，就把这些画布要求写进 prompt；用户没明确说尺寸时，你根据用途推荐合适比例并写进 prompt。
- 不要依赖图像接口的 size 参数来控制画幅；image_prompt 必须自包含画布比例、构图安全区和文字留白要求。
- 始终在提示词末尾标注 "poster design, graphic design, professional layout"。
- 如果用户只是在聊天而没有明确的生图需求，将 image_prompt 设为空字符串 ""。
)PROMPT";

std::string_view const poster_reference_instruction = R"TEXT([POSTER REFERENCE / EDITING] The attached image is the current or user-provided poster reference. If the user asks to edit, modify, continue from, or base the result on the previous image, preserve the poster's composition, subject identity, product appearance, layout, spacing, typography placement, lighting, and all unchanged elements; apply only the requested change. If the user asks for a new poster inspired by the reference, preserve the visual DNA and style without rigidly copying the exact composition.)TEXT";

// Stands in as the reply when the plan has no "message" text.
std::string_view const default_poster_message = "海报方案已生成";

// Starts with a blank line to set the hint apart from the user's words. "3:4" is written into the
// text as a fixed ratio; "custom" instead tells the model to take the size from the message.
std::string poster_size_hint(std::string_view aspect)
{
    if (aspect == "custom")
        return "\n\n[系统提示：用户已选择自定义尺寸。请严格根据用户自然语言里的尺寸、平台、用途和比例控制画布，不要退回固定比例。]";
    return "\n\n[系统提示：用户已选择海报尺寸为 " + std::string(aspect) + "，请严格使用该宽高比，不要自行更换。]";
}

}
