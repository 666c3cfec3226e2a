import { describe, expect, it } from 'vitest';
import { buildStyleCard, displayStyleCard, strategyLabel, stylePresetIdOf, visualDnaText } from './style_card';

describe('strategyLabel', () => {
  it.each([
    { text: '1. 策略A（聚焦新手避坑）', want: '聚焦新手避坑' },
    { text: '策略B (先讲结论)', want: '先讲结论' },
    { text: 'B 反向种草', want: '反向种草' },
    { text: '- 策略C 干货合集', want: '干货合集' },
    { text: '三、真实测评', want: '真实测评' },
    { text: 'Apple 测评', want: 'Apple 测评' },
    { text: '  ', want: 'AI 正在规划中...' },
    { text: undefined, want: 'AI 正在规划中...' },
  ])('$text gives $want', ({ text, want }) => {
    expect(strategyLabel(text)).toBe(want);
  });
});

describe('visualDnaText', () => {
  it.each([
    { value: 'text', want: 'text' },
    { value: ['a', '', 'b'], want: 'a / b' },
    { value: { main: '#fff', accent: ['red', 'blue'] }, want: 'main: #fff / accent: red / blue' },
    { value: null, want: '' },
    { value: 3, want: '3' },
  ])('$value gives $want', ({ value, want }) => {
    expect(visualDnaText(value)).toBe(want);
  });
});

describe('style card', () => {
  it('an outline with style "minimal" and a medium about data shows the tech label; one without, the minimal label', () => {
    expect(stylePresetIdOf({ style: 'minimal', visual_dna: { medium: '数据看板' } })).toBe('tech');
    expect(stylePresetIdOf({ style: 'minimal', visual_dna: { medium: '品牌海报' } })).toBe('minimal');
    expect(stylePresetIdOf({ style: '自由风格' })).toBe('自由风格');
  });

  it('builds the card line by line, with placeholders while the AI still chooses', () => {
    expect(buildStyleCard({})).toBe(
      [
        '整体风格：AI 正在构思中...',
        '内容策略：AI 正在规划中...',
        '默认版式：AI 正在选择中...',
        '主题色板：AI 正在选择中...',
        '系列规则：封面负责吸引点击，内容页负责清晰表达，整套图保持同一色板、字体气质和视觉质感。',
      ].join('\n'),
    );
    expect(
      buildStyleCard({
        style: 'warm',
        strategy: '1. 策略A（种草）',
        default_layout: 'list',
        visual_dna: { palette: ['奶油白', '暖灰'], medium: '插画', mood: '治愈' },
      }),
    ).toBe(
      [
        '整体风格：手绘治愈',
        '内容策略：种草',
        '默认版式：清单列表',
        '主题色板：奶油白 / 暖灰',
        '视觉媒介：插画',
        '整体情绪：治愈',
        '系列规则：封面负责吸引点击，内容页负责清晰表达，整套图保持同一色板、字体气质和视觉质感。',
      ].join('\n'),
    );
  });

  it('shows a stored card with its style, strategy and layout lines in display words', () => {
    const outline = {
      style: 'retro',
      default_layout: 'flow',
      style_card: '整体风格:retro\n内容策略：2. 策略B（测评）\n默认版式：unknown\n我的补充：保持颗粒',
    };
    expect(displayStyleCard(outline)).toBe('整体风格：复古杂志\n内容策略：测评\n默认版式：步骤流程\n我的补充：保持颗粒');
    expect(displayStyleCard({ ...outline, style_card: '整体风格：cute' })).toBe('整体风格：可爱手账');
  });
});
