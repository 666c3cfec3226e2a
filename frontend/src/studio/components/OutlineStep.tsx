import { ArrowLeft, Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { OutlineData, OutlineItem } from '../../shared/workflow_snapshot';
import { outlineHeaderSubtitle, outlineHeaderTitle } from '../outline_header';
import { sceneOutlineText } from '../outline_normalize';
import { useWorkflowStore } from '../store';
import { pageEditText } from '../style/page_brief';
import { displayStyleCard } from '../style/style_card';
import './OutlineStep.css';

interface Card {
  key: string;
  label: string;
  badge: string;
  text: string;
  generating: boolean;
}

function itemText(item: OutlineItem): string {
  return typeof item.content === 'string' ? item.content : '';
}

function outlineCards(outline: OutlineData): Card[] {
  const generating = (item: OutlineItem) => item.outline_status === 'generating';
  if (Array.isArray(outline.pages)) {
    return outline.pages.map((page, position) => ({
      key: `page-${position}`,
      label: `P${position + 1}`,
      badge: position === 0 && page.type === 'cover' ? '封面' : '内容',
      text: pageEditText(page),
      generating: generating(page),
    }));
  }
  if (Array.isArray(outline.scenes)) {
    return outline.scenes.map((scene, position) => ({
      key: `scene-${position}`,
      label: `O${position + 1}`,
      badge: '视频分镜',
      text: itemText(scene) || sceneOutlineText(scene),
      generating: generating(scene),
    }));
  }
  return (outline.chapters ?? []).map((chapter, position) => ({
    key: `chapter-${position}`,
    label: `C${position + 1}`,
    badge: '章节',
    text: itemText(chapter),
    generating: generating(chapter),
  }));
}

// Step 2 as a read-only view of the outline: its header, the image post's
// style card and one card per page, scene or chapter.
export default function OutlineStep() {
  const { t } = useTranslation();
  const outline = useWorkflowStore((state) => state.outlineData);
  const contentType = useWorkflowStore((state) => state.contentType);
  const subStep = useWorkflowStore((state) => state.shortDramaSubStep);
  if (!outline) return null;
  const type = outline.type ?? contentType;
  const running = outline.outline_status === 'running';
  const back = () => {
    const store = useWorkflowStore.getState();
    if (type === 'short_drama' && subStep === 2) store.setShortDramaSubStep(1);
    else store.setCurrentStep(1);
  };

  return (
    <section className="outline-step">
      <header className="outline-head">
        <button type="button" className="outline-back" onClick={back}>
          <ArrowLeft size={16} aria-hidden />
          {t('prevStep')}
        </button>
        <div>
          <h1>{outlineHeaderTitle(type, subStep)}</h1>
          <p className={outline.outline_status === 'failed' ? 'outline-error' : ''}>
            {running && <Loader2 size={14} className="spin" aria-hidden />}
            {outlineHeaderSubtitle(type, subStep, outline)}
          </p>
        </div>
      </header>
      {type === 'image' && (
        <article className="outline-card style-card">
          <span className="outline-badge">风格</span>
          <div className="outline-text">{displayStyleCard(outline)}</div>
        </article>
      )}
      <ol className="outline-cards">
        {outlineCards(outline).map((card) => (
          <li key={card.key} className="outline-card" aria-busy={card.generating}>
            <div className="outline-card-head">
              <strong>{card.label}</strong>
              <span className="outline-badge">{card.badge}</span>
              {card.generating && <Loader2 size={14} className="spin" aria-hidden />}
            </div>
            <div className="outline-text">{card.generating && card.text === '' ? '生成中' : card.text}</div>
          </li>
        ))}
      </ol>
    </section>
  );
}
