import { ImagePlus, Loader2, Sparkles } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import type { AiComponentType } from './ai_design';
import { CARD_TEMPLATES, type CardTemplate } from './components';

const AI_ENTRIES: readonly [AiComponentType, string, string][] = [
  ['follow', 'AI 设计关注', '根据文章气质生成关注引导'],
  ['engagement', 'AI 设计互动', '生成点赞、分享、收藏引导'],
  ['divider', 'AI 设计分割线', '生成装饰性章节分隔'],
];

interface InsertMenuProps {
  canIllustrate: boolean;
  designing: AiComponentType | null;
  onIllustration(): void;
  onDesign(type: AiComponentType): void;
  onCard(card: CardTemplate): void;
  onClose(): void;
}

function Entry({ label, hint, disabled, onClick, icon }: { label: string; hint: string; disabled?: boolean; onClick(): void; icon?: ReactNode }) {
  return (
    <button type="button" role="menuitem" className="article-insert-entry" disabled={disabled} onClick={onClick}>
      {icon}
      <span>
        <strong>{label}</strong>
        <small>{hint}</small>
      </span>
    </button>
  );
}

export function InsertMenu({ canIllustrate, designing, onIllustration, onDesign, onCard, onClose }: InsertMenuProps) {
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      const target = event.target as Element;
      if (!root.current?.contains(target) && !target.closest?.('.article-insert-point')) onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose]);

  return (
    <div className="article-insert-menu" role="menu" ref={root}>
      <div className="article-insert-heading">插入内容</div>
      <Entry label="正文插图" hint="在当前位置插入一张可生成的文章配图" disabled={!canIllustrate} onClick={onIllustration} icon={<ImagePlus size={15} aria-hidden />} />
      <div className="article-insert-heading">AI 设计</div>
      {AI_ENTRIES.map(([type, label, hint]) => (
        <Entry
          key={type}
          label={label}
          hint={hint}
          disabled={designing !== null}
          onClick={() => onDesign(type)}
          icon={designing === type ? <Loader2 size={15} className="spin" aria-hidden /> : <Sparkles size={15} aria-hidden />}
        />
      ))}
      <div className="article-insert-heading">固定组件</div>
      <div className="article-insert-cards">
        {CARD_TEMPLATES.map((card) => (
          <Entry key={card.id} label={card.label} hint={card.description} onClick={() => onCard(card)} />
        ))}
      </div>
    </div>
  );
}
