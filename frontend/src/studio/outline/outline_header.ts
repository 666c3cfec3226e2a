import type { OutlineData } from '../../shared/workflow_snapshot';

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function outlineHeaderTitle(type: string, shortDramaSubStep: number): string {
  if (type === 'short_drama') return shortDramaSubStep === 2 ? '编辑短剧分镜' : '编辑短剧世界观';
  if (type === 'image') return '编辑图文';
  if (type === 'article') return '编辑文章';
  if (type === 'content_video') return '编辑视频分镜';
  return '编辑大纲';
}

// The line under the title: progress while the outline is made, the error
// when it failed, else what the step is for.
export function outlineHeaderSubtitle(type: string, shortDramaSubStep: number, outline: OutlineData): string {
  const status = outline.outline_status;
  const done = count(outline.outline_completed_pages);
  const total = count(outline.outline_total_pages);
  const error = outline.outline_error || '请返回上一步重试';
  const running = status === 'running';
  const failed = status === 'failed';
  if (type === 'short_drama') {
    if (shortDramaSubStep === 2) return '调整分镜顺序，修改画面描述，打造完美短剧';
    if (running) return `AI 正在生成短剧世界观，已完成 ${done} / ${total} 项`;
    if (failed) return `短剧世界观生成失败：${error}`;
    return '设定剧本、角色和场景，构建你的短剧世界观';
  }
  if (type === 'image') {
    if (running) return `AI 正在生成图文大纲，已完成 ${done} / ${total || (outline.pages?.length ?? 0)} 张`;
    if (failed) return `图文大纲生成失败：${error}`;
    return '调整整体风格和页面顺序，修改文案，打造完美图文';
  }
  if (type === 'article') {
    if (running) return `AI 正在生成文章大纲，已完成 ${done} / ${total} 项`;
    if (failed) return `文章大纲生成失败：${error}`;
    return '调整配图风格、缩略图提示词和章节顺序，打造完美文章';
  }
  if (type === 'content_video') {
    if (running) {
      const progress = total > 0 ? `，已完成 ${done} / ${total} 项` : '';
      return `AI 正在理解你的主题，拆解视频结构、台词节奏和分镜画面${progress}`;
    }
    if (failed) return `视频大纲生成失败：${error}`;
    return '每张卡片对应一段视频：修改台词、画面动画、时长和分镜图';
  }
  return '调整页面顺序，修改文案，打造完美内容';
}
