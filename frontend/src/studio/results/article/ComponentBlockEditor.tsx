import { Plus, Sparkles, Trash2, X } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { COMPONENT_KINDS, renderComponent, type ArticleComponent } from './components';

interface ComponentBlockEditorProps {
  component: ArticleComponent;
  disabled: boolean;
  // The component written again after a field changed.
  onChange(html: string): void;
  onFocus(): void;
  onDelete(): void;
  onRewrite(): void;
  overlay: ReactNode;
}

function ListField({ component, disabled, write }: { component: ArticleComponent; disabled: boolean; write(items: string[]): void }) {
  // Rows added but not yet filled live only here: blank items are never written.
  const [blankRows, setBlankRows] = useState(0);
  const numbered = component.listType === 'ol';
  const noun = numbered ? '步骤' : '项目';
  const rows = [...component.items, ...Array<string>(Math.max(blankRows, component.items.length === 0 ? 1 : 0)).fill('')];
  const change = (position: number, value: string) => {
    if (position >= component.items.length && value.trim()) setBlankRows(Math.max(0, blankRows - 1));
    const next = [...rows];
    next[position] = value;
    write(next.filter((item) => item.trim()));
  };
  const remove = (position: number) => {
    if (position >= component.items.length) setBlankRows(Math.max(0, blankRows - 1));
    write(rows.filter((item, index) => index !== position && item.trim()));
  };
  return (
    <fieldset className="article-component-list">
      <legend>{noun}</legend>
      {rows.map((item, position) => (
        <div key={position} className="article-component-item">
          <span aria-hidden>{numbered ? `${position + 1}.` : '•'}</span>
          <input aria-label={`${noun} ${position + 1}`} value={item} disabled={disabled} onChange={(event) => change(position, event.target.value)} />
          <button type="button" title="删除这一项" aria-label="删除这一项" disabled={disabled} onClick={() => remove(position)}>
            <X size={13} aria-hidden />
          </button>
        </div>
      ))}
      <button type="button" className="article-component-add" disabled={disabled} onClick={() => setBlankRows(blankRows + 1)}>
        <Plus size={13} aria-hidden />
        添加{noun}
      </button>
    </fieldset>
  );
}

// The fields as typed: the component is written trimmed, and reading it back
// would take a space or a line feed typed at a field's end away again.
interface Typed {
  html: string;
  fields: ArticleComponent;
}

export function ComponentBlockEditor({ component: written, disabled, onChange, onFocus, onDelete, onRewrite, overlay }: ComponentBlockEditorProps) {
  const [typed, setTyped] = useState<Typed | null>(null);
  // Another edit of the component (an AI answer) shows what it wrote.
  const component = typed?.html === written.rawHtml ? typed.fields : written;
  const kind = COMPONENT_KINDS.find((entry) => entry.kind === component.kind);
  const parts = kind?.parts ?? [];
  const write = (patch: Partial<ArticleComponent>) => {
    const fields = { ...component, ...patch };
    const html = renderComponent(fields);
    setTyped({ html, fields });
    onChange(html);
  };
  return (
    <div className="article-block article-component-block" data-kind={component.kind} onFocus={onFocus} onClick={onFocus}>
      <div className="article-block-tools">
        <strong>{kind?.label ?? component.kind}</strong>
        {component.kind !== 'divider' && (
          <button type="button" className="article-tools-first" title="AI 优化这个组件" aria-label="AI 优化这个组件" disabled={disabled} onClick={onRewrite}>
            <Sparkles size={14} aria-hidden />
          </button>
        )}
        <button
          type="button"
          className={component.kind === 'divider' ? 'article-tools-first' : undefined}
          title="删除组件"
          aria-label="删除组件"
          disabled={disabled}
          onClick={onDelete}
        >
          <Trash2 size={14} aria-hidden />
        </button>
      </div>
      {component.kind === 'divider' && <hr className="article-component-rule" aria-label="分割线" />}
      {parts.includes('label') && (
        <label>
          标签
          <input value={component.label} disabled={disabled} onChange={(event) => write({ label: event.target.value })} />
        </label>
      )}
      {parts.includes('title') && (
        <label>
          标题
          <input value={component.title} disabled={disabled} onChange={(event) => write({ title: event.target.value })} />
        </label>
      )}
      {parts.includes('body') && (
        <label>
          内容
          <textarea value={component.body} disabled={disabled} onChange={(event) => write({ body: event.target.value })} />
        </label>
      )}
      {parts.includes('list') && <ListField component={component} disabled={disabled} write={(items) => write({ items })} />}
      {overlay}
    </div>
  );
}
