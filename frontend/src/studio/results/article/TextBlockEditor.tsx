import { Sparkles, Trash2 } from 'lucide-react';
import { useLayoutEffect, useRef, type ReactNode, type SyntheticEvent } from 'react';
import { textStyleOf, withTextStyle, type EditorBlock, type TextStyle } from './editor_blocks';

type TextBlock = Extract<EditorBlock, { type: 'text' }>;

const STYLES: readonly [TextStyle, string][] = [
  ['p', '正文'],
  ['h1', '一级标题'],
  ['h2', '二级标题'],
  ['h3', '三级标题'],
  ['h4', '四级标题'],
  ['quote', '引用'],
];

function minimumHeight(content: string): number {
  if (!content) return 140;
  return textStyleOf(content).startsWith('h') ? 44 : 72;
}

interface TextBlockEditorProps {
  block: TextBlock;
  disabled: boolean;
  // The new text of the block's range: restyled, or typed (the block is
  // held as typed until it is left).
  onChange(value: string): void;
  onType(value: string): void;
  onLeave(): void;
  // The selection inside the block, as offsets from its start.
  onSelect(start: number, end: number): void;
  onDelete(): void;
  onRewrite(): void;
  overlay: ReactNode;
}

export function TextBlockEditor({ block, disabled, onChange, onType, onLeave, onSelect, onDelete, onRewrite, overlay }: TextBlockEditorProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  const measured = useRef({ length: 0, minimum: 0 });

  // The area grows with its text; the editor's scroll position stays. Text
  // typed on is measured in place, which lays out the area alone; only when
  // text goes or the style changes is the area collapsed to measure it,
  // which lays out the whole page, too slow for every key.
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    const minimum = minimumHeight(block.content);
    const typedOn = block.content.length >= measured.current.length && minimum === measured.current.minimum;
    measured.current = { length: block.content.length, minimum };
    if (typedOn) {
      if (element.scrollHeight > element.clientHeight) element.style.height = `${element.scrollHeight + 2}px`;
      return;
    }
    const scroller = document.scrollingElement;
    const top = scroller?.scrollTop ?? 0;
    element.style.height = 'auto';
    element.style.height = `${Math.max(element.scrollHeight + 2, minimum)}px`;
    if (scroller) scroller.scrollTop = top;
  }, [block.content]);

  const select = (event: SyntheticEvent<HTMLTextAreaElement>) => onSelect(event.currentTarget.selectionStart, event.currentTarget.selectionEnd);

  const restyle = (style: TextStyle) => {
    const value = withTextStyle(block.content, style);
    if (value !== null) onChange(value);
  };

  return (
    <div className="article-block article-text-block">
      <div className="article-block-tools">
        <select aria-label="切换文本样式" title="切换文本样式" value={textStyleOf(block.content)} disabled={disabled} onChange={(event) => restyle(event.target.value as TextStyle)}>
          {STYLES.map(([style, label]) => (
            <option key={style} value={style}>
              {label}
            </option>
          ))}
        </select>
        <button type="button" className="article-tools-first" title="AI 改写这一块" aria-label="AI 改写这一块" disabled={disabled} onClick={onRewrite}>
          <Sparkles size={14} aria-hidden />
        </button>
        <button type="button" title="删除这一块" aria-label="删除这一块" disabled={disabled} onClick={onDelete}>
          <Trash2 size={14} aria-hidden />
        </button>
      </div>
      <textarea
        ref={area}
        className="article-block-text"
        placeholder="在此编辑文章内容..."
        value={block.content}
        disabled={disabled}
        onChange={(event) => {
          onType(event.target.value);
          select(event);
        }}
        onFocus={select}
        // Switching to another window is not leaving the block.
        onBlur={() => document.hasFocus() && onLeave()}
        onClick={select}
        onKeyUp={select}
        onSelect={select}
      />
      {overlay}
    </div>
  );
}
