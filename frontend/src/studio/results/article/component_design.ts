import type { OutlineData } from '../../../shared/workflow_snapshot';
import { requestOutlineEdit } from '../../workspace/api';
import { parseAiDesignAnswer, renderAiComponent, type AiComponentType } from './ai_design';
import type { ArticleTexts } from './article_rewrites';
import { storedThemeContext, themeClass } from './themes';

// An AI-designed component for the article: the AI is told what the article
// is about and which theme it is shown in, and answers with a design.

const SUMMARY_LENGTH = 1200;

const INSTRUCTIONS: Readonly<Record<AiComponentType, string>> = {
  follow: '请为这篇公众号文章设计一个关注引导组件，重点引导读者点击蓝字关注我们。',
  engagement: '请为这篇公众号文章设计一个互动引导组件，重点引导读者点赞、分享、收藏或点在看。',
  divider: '请为这篇公众号文章设计一个装饰分割线组件，用来放在章节之间，视觉要有节奏感但不要喧宾夺主。',
};

export function articleSummary(text: string): string {
  const plain = text
    .replace(/\{\{TS_IMG_\d+\}\}/g, '')
    .replace(/<[^>]*>/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return Array.from(plain).slice(0, SUMMARY_LENGTH).join('');
}


export async function designComponent(type: AiComponentType, outline: OutlineData | null, article: ArticleTexts): Promise<string> {
  const theme = storedThemeContext();
  const context = {
    component_type: type,
    article_title: article.title || undefined,
    article_description: article.description || undefined,
    article_style: outline?.style,
    article_strategy: outline?.strategy,
    article_visual_dna: outline?.visual_dna,
    preview_theme: theme.label,
    current_theme_class: themeClass(theme.id),
    theme_context: theme.context,
  };
  const original = articleSummary(article.text) || article.description || article.title || '公众号文章';
  const answer = await requestOutlineEdit('article_component_design', original, INSTRUCTIONS[type], JSON.stringify(context, null, 2));
  return renderAiComponent(parseAiDesignAnswer(answer, type));
}
